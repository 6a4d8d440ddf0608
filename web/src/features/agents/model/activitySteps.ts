import { translate } from "@/platform/i18n/translator";
import { isTransportFailureText } from "./agentErrors";
import type { AgentEvent } from "./agentEvents";

/** One line of what an agent is doing: a tool it runs, a reasoning block or a status. */
export type ActivityStep = {
  label: string;
  id?: string;
  toolName?: string;
  kind?: "reasoning" | "tool" | "status";
  detail?: string;
  isError?: boolean;
};

const DETAIL_LIMIT = 8000;
const ARGUMENTS_LIMIT = 180;
const REASONING_ID = "thinking";
export const REASONING_LABEL = "Ragionamento";
const SILENT_EVENTS = new Set(["text_delta", "message_start", "thinking_delta", "final", "done", "start"]);
const PATH_TOOLS = new Set(["read", "write", "edit", "ls"]);

/** A detail as it is kept: trimmed, and cut with a note past 8 000 characters. */
export function cutDetail(text: string): string {
  const trimmed = text.trim();
  if (trimmed.length <= DETAIL_LIMIT) return trimmed;
  return `${trimmed.slice(0, DETAIL_LIMIT)}\n… truncated ${trimmed.length - DETAIL_LIMIT} chars`;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() ? value : undefined;
}

/** What a tool result says, as text. */
export function resultText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  if (Array.isArray(value)) return value.map(resultText).join("\n");
  if (!isRecord(value)) return "";
  if (typeof value.text === "string") return value.text;
  if (typeof value.content === "string") return value.content;
  if (Array.isArray(value.content)) return resultText(value.content);
  const streams = [value.stdout, value.stderr, value.output].filter((part) => nonEmptyText(part));
  if (streams.length) return streams.join("\n");
  if (value.error !== undefined && value.error !== null) return resultText(value.error);
  if (value.result !== undefined && value.result !== null) return resultText(value.result);
  return JSON.stringify(value, null, 2);
}

/** The short label of a tool call: its name and the argument that says most. */
export function toolStepLabel(toolName: string | undefined, args: unknown): string {
  const name = toolName ?? "";
  if (!isRecord(args)) return name || "tool";
  if (typeof args.command === "string") return `${name || "bash"} $ ${args.command}`;
  if (PATH_TOOLS.has(name)) {
    const target = [args.path, args.file_path, args.filePath, args.target].find((value) => typeof value === "string");
    if (target !== undefined) return `${name} ${String(target)}`;
  }
  const pattern = [args.pattern, args.query, args.glob].find((value) => typeof value === "string");
  if (pattern !== undefined) {
    const where = typeof args.path === "string" ? args.path : undefined;
    return [name || "search", JSON.stringify(pattern), where].filter(Boolean).join(" ");
  }
  const compact = JSON.stringify(args);
  if (compact === "{}") return name || "tool";
  const shown = compact.length > ARGUMENTS_LIMIT ? `${compact.slice(0, ARGUMENTS_LIMIT)}…` : compact;
  return `${name || "tool"} ${shown}`;
}

function isNoise(...texts: string[]): boolean {
  return texts.some((text) => text && isTransportFailureText(text));
}

function failedToolStep(event: AgentEvent): ActivityStep | null {
  const result = resultText(event.result);
  const detail = resultText(event.detail);
  if (isNoise(result, detail)) return null;
  const label = toolStepLabel(event.toolName, event.args);
  const commandPart = label.includes("$") ? label.slice(label.indexOf("$") + 1).trim() : "";
  const base = `${event.toolName || "tool"} failed`;
  return {
    id: event.toolCallId,
    toolName: event.toolName,
    kind: "tool",
    label: commandPart ? `${base} · ${commandPart}` : base,
    detail: cutDetail(result || detail),
    isError: true,
  };
}

function errorStep(event: AgentEvent): ActivityStep | null {
  const detail = resultText(event.detail) || resultText(event.text) || resultText(event.result);
  if (isNoise(detail, resultText(event.label))) return null;
  return {
    id: event.toolCallId,
    kind: "status",
    label: nonEmptyText(event.label) ?? `${event.toolName || "pi"} error`,
    detail: cutDetail(detail),
    isError: true,
  };
}

/** The step an event stands for, or null when it shows none. */
export function stepFromEvent(event: AgentEvent): ActivityStep | null {
  const type = event.type ?? "";
  if (SILENT_EVENTS.has(type)) return null;
  if (type === "tool_execution_start") {
    return {
      id: event.toolCallId,
      toolName: event.toolName,
      kind: "tool",
      label: toolStepLabel(event.toolName, event.args),
    };
  }
  if (type === "tool_execution_end" || type === "activity_end") return event.isError ? failedToolStep(event) : null;
  if (type === "error" || event.isError) return errorStep(event);
  const label = nonEmptyText(event.label);
  if (!label) return null;
  const detail = resultText(event.detail);
  return { id: event.toolCallId, kind: "status", label, ...(detail ? { detail: cutDetail(detail) } : {}) };
}

function withoutEmpty(step: ActivityStep): ActivityStep {
  const kept = Object.fromEntries(Object.entries(step).filter(([, value]) => value !== undefined)) as ActivityStep;
  return kept;
}

/** The steps after one more event of the run. */
export function applyAgentEvent(steps: readonly ActivityStep[], event: AgentEvent): ActivityStep[] {
  if (event.type === "thinking_delta") {
    if (typeof event.text !== "string" || !event.text) return [...steps];
    const id = event.toolCallId || REASONING_ID;
    const index = steps.findIndex((step) => step.kind === "reasoning" && step.id === id);
    if (index < 0) return [...steps, { id, kind: "reasoning", label: REASONING_LABEL, detail: event.text }];
    const updated = { ...steps[index], detail: `${steps[index].detail ?? ""}${event.text}` };
    return steps.map((step, at) => (at === index ? updated : step));
  }
  const step = stepFromEvent(event);
  if (!step) return [...steps];
  const index = step.id ? steps.findIndex((existing) => existing.id === step.id) : -1;
  if (index < 0) return [...steps, withoutEmpty(step)];
  return steps.map((existing, at) => (at === index ? withoutEmpty({ ...existing, ...step }) : existing));
}

/** Steps as they are stored in a message's metadata ({thoughts}). */
export function storedSteps(steps: readonly ActivityStep[]): ActivityStep[] {
  return steps.map((step) =>
    withoutEmpty({ ...step, detail: step.detail === undefined ? undefined : cutDetail(step.detail) }),
  );
}

/** Steps read back from metadata: labelled ones only, known kinds, no empty details, isError only when true. */
export function readStoredSteps(value: unknown): ActivityStep[] {
  if (!Array.isArray(value)) return [];
  const steps: ActivityStep[] = [];
  for (const raw of value) {
    if (!isRecord(raw) || typeof raw.label !== "string" || !raw.label.trim()) continue;
    const step: ActivityStep = { label: raw.label };
    if (typeof raw.id === "string") step.id = raw.id;
    if (typeof raw.toolName === "string") step.toolName = raw.toolName;
    if (raw.kind === "reasoning" || raw.kind === "tool" || raw.kind === "status") step.kind = raw.kind;
    if (typeof raw.detail === "string" && raw.detail.trim()) step.detail = raw.detail;
    if (raw.isError === true) step.isError = true;
    steps.push(step);
  }
  return steps;
}

/** Reasoning apart from the rest. */
export function splitActivityFromReasoning(steps: readonly ActivityStep[]) {
  return {
    activity: steps.filter((step) => step.kind !== "reasoning"),
    reasoning: steps.filter((step) => step.kind === "reasoning"),
  };
}

/** What a step is called on screen: reasoning by its kind, anything else by its label. */
export function stepLabel(step: ActivityStep): string {
  return step.kind === "reasoning" ? translate("kanban.reasoning") : step.label;
}
