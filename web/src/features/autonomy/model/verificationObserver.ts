// What the tester really did in the workspace: the commands, reads and
// searches its turn ran, with their outcome, as the agent host reported them.
import type { AgentEvent } from "@/features/agents";

export const OBSERVED_TOOLS = ["bash", "read", "grep", "find", "ls"];
const DETAIL_KEYS = [
  "command",
  "path",
  "file_path",
  "filePath",
  "targetFile",
  "pattern",
  "query",
  "dir_path",
  "directory",
];
const DETAIL_LIMIT = 500;
const KEPT = 80;
// "/bin/bash -lc 'npm test'" and the like: the command line inside.
const SHELL_WRAPPED = /^(?:\S*\/)?(?:sh|bash|zsh|dash) -l?c (["'])([\s\S]*)\1$/;

export type Observation = { toolName: string; detail: string; outcome: "success" | "error" };

function detailOf(toolName: string, args: unknown): string {
  if (!args || typeof args !== "object") return "";
  const record = args as Record<string, unknown>;
  const found = DETAIL_KEYS.map((key) => record[key]).find((value) => typeof value === "string" && value.trim());
  const detail = typeof found === "string" ? found.trim() : "";
  if (toolName !== "bash") return detail;
  return SHELL_WRAPPED.exec(detail)?.[2] ?? detail;
}

export function createVerificationObserver() {
  const observations: Observation[] = [];
  const pending = new Map<string, Omit<Observation, "outcome">>();
  const record = (event: AgentEvent) => {
    const callId = event.toolCallId;
    if (!callId) return;
    if (event.type === "tool_execution_start") {
      const toolName = event.toolName ?? "";
      if (!OBSERVED_TOOLS.includes(toolName)) return;
      const detail = detailOf(toolName, event.args);
      if (detail) pending.set(callId, { toolName, detail: detail.slice(0, DETAIL_LIMIT) });
    } else if (event.type === "tool_execution_end") {
      const started = pending.get(callId);
      if (!started) return;
      pending.delete(callId);
      observations.push({ ...started, outcome: event.isError ? "error" : "success" });
      if (observations.length > KEPT) observations.shift();
    }
  };
  return { observations, record };
}
