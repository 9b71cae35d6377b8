// Reads PowerShell scripts with the tree-sitter PowerShell grammar and fails
// on any part it cannot parse (an ERROR or MISSING node), naming where.
// Usage: node powershell_syntax.cjs MODULES_DIR SCRIPT...
const path = require('path');
const fs = require('fs');

async function main() {
  const [modules, ...scripts] = process.argv.slice(2);
  const { Parser, Language } = require(path.join(modules, 'web-tree-sitter', 'web-tree-sitter.cjs'));
  await Parser.init();
  const grammar = await Language.load(path.join(modules, 'tree-sitter-powershell', 'tree-sitter-powershell.wasm'));
  const parser = new Parser();
  parser.setLanguage(grammar);
  let failed = false;
  for (const script of scripts) {
    const tree = parser.parse(fs.readFileSync(script, 'utf8'));
    const bad = [];
    const walk = (node) => {
      if (node.isError || node.isMissing) bad.push(node);
      if (node.hasError || node.isMissing) for (const child of node.children) walk(child);
    };
    walk(tree.rootNode);
    for (const node of bad) {
      failed = true;
      const where = `${script}:${node.startPosition.row + 1}:${node.startPosition.column + 1}`;
      console.error(`${where}: ${node.isMissing ? 'missing ' + node.type : 'cannot parse'}: ${node.text.slice(0, 80)}`);
    }
    if (!tree.rootNode.hasError) console.log(`${script}: parsed without error`);
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
