import { describe, expect, it } from "vitest";
import { parseCliExitMarker, wrapCliCommand } from "./cliExit";

describe("cli exit marker", () => {
  it("wraps a command so the shell prints its exit status after the marker", () => {
    expect(wrapCliCommand("npm i -g tool")).toBe(`{ npm i -g tool; }; printf '\\nFENNICK_CLI_EXIT:%s\\n' "$?"`);
  });

  it.each([
    ["the echo of the typed line", `{ x; }; printf '\\nFENNICK_CLI_EXIT:%s\\n' "$?"\r\n`, null],
    ["digits still arriving", "out\r\nFENNICK_CLI_EXIT:1", null],
    ["a success", "out\r\nFENNICK_CLI_EXIT:0\r\n$ ", { code: 0, rest: "\r\n$ " }],
    ["a negative code", "FENNICK_CLI_EXIT:-1\n", { code: -1, rest: "\n" }],
    ["a two-digit code", "FENNICK_CLI_EXIT:127\n", { code: 127, rest: "\n" }],
  ])("%s", (_, text, expected) => {
    expect(parseCliExitMarker(text)).toEqual(expected);
  });
});
