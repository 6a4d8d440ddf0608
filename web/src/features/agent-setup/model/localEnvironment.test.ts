import { describe, expect, it } from "vitest";
import type { NodeRuntimeStatus } from "@/features/agents";
import { initialPathField, runtimeLabelKey, selectedRuntimeKind } from "./localEnvironment";

const base: NodeRuntimeStatus = { path: null, version: null, source: "missing" };

describe("local environment section", () => {
  it.each([
    ["custom path first", { ...base, customPath: "/opt/node", detectedPath: "/usr/bin/node" }, "/opt/node"],
    ["then the detected one", { ...base, detectedPath: "/usr/bin/node", path: "/x" }, "/usr/bin/node"],
    ["then the one in use", { ...base, path: "/x" }, "/x"],
    ["else empty", base, ""],
  ])("path field: %s", (_, record, expected) => {
    expect(initialPathField(record)).toBe(expected);
  });

  it.each([
    [{ ...base, preference: "system", source: "bundled" as const }, "system", "workspace.nodePlinthwick"],
    [{ ...base, source: "bundled" as const, path: "/b" }, "bundled", "workspace.nodePlinthwick"],
    [{ ...base, source: "detected" as const, path: "/d" }, "system", "workspace.nodeSystem"],
    [base, null, "workspace.nodeMissing"],
  ])("kind and badge of %o", (record, kind, label) => {
    expect(selectedRuntimeKind(record)).toBe(kind);
    expect(runtimeLabelKey(record)).toBe(label);
  });
});
