/*
 * Produces a fish script in which one function asks the program and two others use its answer, one
 * to list candidates and one to decide on file names. They pass data through two global variables,
 * which the asking function resets each time. The directive starts as 1, the error bit, so an
 * answer without a valid last line yields neither candidates nor file names. The earlier rules for
 * the command are erased before the new ones are registered, so loading the script again does not
 * pile them up.
 */
#include "cli/completion_fish.h"

#include "cli/completion_template.h"

namespace cli {

namespace {

// File names need (directive & 29) == 0, where 29 is 1 + 4 + 8 + 16, and no candidate lines: a
// directive of 2 with an empty answer allows them, 4 does not. For "--name=va" the answer "value"
// becomes "--name=value" before the prefix test, which would otherwise drop it. A lone "foo" with
// bit 2 set is joined by "foo.", while one ending in "=" or "/" stays alone.
constexpr const char* fishTemplate = R"SCRIPT(# fish completion for @NAME@
#
# Load it in the current session with:  @NAME@ completion fish | source

# Asks the program for candidates for the command line up to the cursor. Sets
# __@FUNC@_directive and __@FUNC@_lines (candidate lines, "name<TAB>text").
function __@FUNC@_request
    set -g __@FUNC@_directive 1
    set -g __@FUNC@_lines
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l program $tokens[1]
    string match -q -- '~/*' $program; and set program $HOME/(string sub -s 3 -- $program)
    set -l out ($program @REQUEST@ $tokens[2..-1] $current 2>/dev/null)
    set -l last $out[-1]
    string match -qr -- '^:[0-9]+$' "$last"; or return
    set __@FUNC@_directive (string sub -s 2 -- $last)
    set -e out[-1]
    set __@FUNC@_lines $out
end

# Whether fish should offer file names: the program found nothing and did not
# rule them out.
function __@FUNC@_wants_files
    __@FUNC@_request
    set -l directive $__@FUNC@_directive
    test (math "bitand($directive, 1 + 4 + 8 + 16)") -eq 0
    and test (count $__@FUNC@_lines) -eq 0
end

function __@FUNC@_candidates
    __@FUNC@_request
    set -l directive $__@FUNC@_directive
    test (math "bitand($directive, 1)") -ne 0; and return
    set -l current (commandline -ct)

    if test (math "bitand($directive, 8)") -ne 0
        # Directories too, so that the user can walk down to the files.
        set -l extensions (string split -f 1 \t -- $__@FUNC@_lines)
        for path in $current*
            if test -d $path
                echo $path/
            else if string match -q -- '*.*' $path; and contains -- (string split -r -m 1 -f 2 . -- $path) $extensions
                echo $path
            end
        end
        return
    end
    if test (math "bitand($directive, 16)") -ne 0
        set -l dir (string split -f 1 \t -- "$__@FUNC@_lines[1]")
        if test -n "$dir"
            pushd $dir; and begin
                __fish_complete_directories $current
                popd
            end
        else
            __fish_complete_directories $current
        end
        return
    end

    # For "--name=value" the program answers with values; fish replaces the
    # whole word, so "--name=" goes in front again.
    set -l head (string match -r -- '^-[^=]*=' $current)
    set -l found
    for line in $__@FUNC@_lines
        test -n "$line"; or continue
        if test -n "$head"; and not string match -q -- "$head*" $line
            set line $head$line
        end
        string match -q -- "$current*" (string split -f 1 \t -- $line); or continue
        set -a found $line
    end
    # fish adds a blank after a lone candidate; a second one that differs only
    # after the first keeps it from doing so.
    if test (math "bitand($directive, 2)") -ne 0; and test (count $found) -eq 1
        set -l name (string split -f 1 \t -- $found[1])
        string match -qr -- '[=/]$' $name; or set -a found $name.
    end
    printf '%s\n' $found
end

complete -c @NAME@ -e
complete -c @NAME@ -f -k -a '(__@FUNC@_candidates)'
complete -c @NAME@ -n '__@FUNC@_wants_files' -F
)SCRIPT";

}  // namespace

// The template is a raw string, so sequences such as \t and \n are left for fish to interpret.
std::string FishCompletionScript(const Command& root, bool descriptions) {
  return FillCompletionTemplate(fishTemplate, root, descriptions);
}

}  // namespace cli
