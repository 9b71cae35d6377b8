# Answers every request with the file WORK/reply, the status in WORK/status
# and the media type in WORK/type, each read at the request; writes its base
# URL to WORK/ready once it listens. WORK is the one argument.
import http.server
import os
import sys

work = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(work + "/reply", "rb") as f:
            body = f.read()
        with open(work + "/status") as f:
            status = int(f.read())
        with open(work + "/type") as f:
            media_type = f.read()
        self.send_response(status)
        self.send_header("Content-Type", media_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = answer

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(work + "/ready.tmp", "w") as f:
    f.write("http://127.0.0.1:%d" % server.server_address[1])
os.rename(work + "/ready.tmp", work + "/ready")
server.serve_forever()
