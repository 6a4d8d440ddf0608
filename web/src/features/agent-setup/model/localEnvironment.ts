import type { NodePreference, NodeRuntimeStatus } from "@/features/agents";

/** The path field starts with the stored custom path, else the detected one, else the one in use. */
export function initialPathField(record: NodeRuntimeStatus): string {
  return record.customPath || record.detectedPath || record.path || "";
}

export function selectedRuntimeKind(record: NodeRuntimeStatus): NodePreference | null {
  if (record.preference === "system" || record.preference === "bundled") return record.preference;
  if (record.source === "bundled") return "bundled";
  return record.path ? "system" : null;
}

export function runtimeLabelKey(record: NodeRuntimeStatus): string {
  if (record.preference === "bundled" || record.source === "bundled") return "workspace.nodePlinthwick";
  if (record.preference === "system" || record.source === "detected" || record.source === "custom") {
    return "workspace.nodeSystem";
  }
  return "workspace.nodeMissing";
}
