// Draws each jump scrolling case (from the native case dump) in xterm.js, the
// page's own emulator: once with every byte as read, once with what the page
// is sent, and checks that the scrollback, the screen (text, attributes and
// wrap marks of every cell) and the cursor end the same.
//
//   node jump_scroll_in_xterm.mjs <plinthwick_terminal_jump_cases> <web folder with node_modules>
import { execFile } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import { promisify } from "node:util";

const [dumpTool, webFolder] = process.argv.slice(2);
if (!dumpTool || !webFolder) throw new Error("usage: jump_scroll_in_xterm.mjs <case dump tool> <web folder>");
const { Terminal } = createRequire(path.join(path.resolve(webFolder), "package.json"))("@xterm/headless");

function draw(bytes, { cols, rows, scrollback }) {
  const terminal = new Terminal({ cols, rows, scrollback, allowProposedApi: true });
  return new Promise((resolve) => terminal.write(bytes, () => resolve(terminal)));
}

function cellText(cell) {
  return [
    cell.getChars() || "∅",
    cell.getWidth(),
    cell.getFgColorMode(),
    cell.getFgColor(),
    cell.getBgColorMode(),
    cell.getBgColor(),
    cell.isBold(),
    cell.isItalic(),
    cell.isUnderline(),
    cell.isBlink(),
    cell.isInverse(),
    cell.isStrikethrough(),
    cell.isDim(),
  ].join(",");
}

/** Every line the user can scroll to, cell by cell, and the cursor. */
function describe(terminal) {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let y = 0; y < buffer.length; y += 1) {
    const line = buffer.getLine(y);
    const cells = [];
    for (let x = 0; x < line.length; x += 1) cells.push(cellText(line.getCell(x)));
    lines.push(`${line.isWrapped ? "↳" : " "}${line.translateToString(true)} | ${cells.join(" ")}`);
  }
  return { type: buffer.type, cursor: [buffer.cursorX, buffer.cursorY], lines };
}

function firstDifference(page, reference) {
  if (page.type !== reference.type) return `buffer ${page.type} against ${reference.type}`;
  if (String(page.cursor) !== String(reference.cursor)) return `cursor ${page.cursor} against ${reference.cursor}`;
  const count = Math.max(page.lines.length, reference.lines.length);
  for (let y = 0; y < count; y += 1) {
    if (page.lines[y] !== reference.lines[y]) {
      return `line ${y} of ${page.lines.length} against ${reference.lines.length}:\n  page:      ${page.lines[y]?.slice(0, 160)}\n  reference: ${reference.lines[y]?.slice(0, 160)}`;
    }
  }
  return null;
}

const { stdout } = await promisify(execFile)(dumpTool, [], { maxBuffer: 256 * 1024 * 1024 });
let failures = 0;
let count = 0;
for (const line of stdout.split("\n").filter(Boolean)) {
  const testCase = JSON.parse(line);
  const page = describe(await draw(Buffer.from(testCase.sent, "base64"), testCase));
  const reference = describe(await draw(Buffer.from(testCase.stream, "base64"), testCase));
  const difference = firstDifference(page, reference);
  count += 1;
  if (difference) {
    failures += 1;
    console.error(`FAIL ${testCase.name}, chunks of ${testCase.chunk}, pattern ${testCase.pattern}: ${difference}`);
  }
}
console.log(`${count - failures} of ${count} cases end the same in xterm.js`);
process.exit(failures === 0 ? 0 : 1);
