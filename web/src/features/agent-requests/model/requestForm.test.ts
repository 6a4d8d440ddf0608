import { describe, expect, it } from "vitest";
import { answerContent, initialValues, inputValue, isUnsupportedRequest, type AgentRequest } from "./requestForm";

describe("agent request form", () => {
  it.each([
    ["an approval", { kind: "approval" }, false],
    ["an mcp request without a mode", { kind: "mcp", params: {} }, true],
    ["an mcp link to ftp", { kind: "mcp", params: { mode: "url", url: "ftp://x" } }, true],
    ["an mcp link to https", { kind: "mcp", params: { mode: "url", url: "HTTPS://x" } }, false],
    [
      "an array field without choices",
      { kind: "mcp", params: { mode: "form", requestedSchema: { properties: { a: { type: "array", items: {} } } } } },
      true,
    ],
    [
      "an unknown field type",
      { kind: "mcp", params: { mode: "form", requestedSchema: { properties: { a: { type: "object" } } } } },
      true,
    ],
  ] as Array<[string, AgentRequest, boolean]>)("%s", (_, request, unsupported) => {
    expect(isUnsupportedRequest(request)).toBe(unsupported);
  });

  it("starts with the defaults that are set and sends numbers and booleans typed, empty ones left out", () => {
    expect(initialValues({ properties: { a: { default: null }, b: { default: "x" } } })).toEqual({ b: "x" });
    const values = { n: inputValue({ type: "integer" }, "42"), empty: inputValue({ type: "number" }, ""), yes: false };
    expect(answerContent(values)).toEqual({ n: 42, yes: false });
  });
});
