// What the agents on this computer are running, per project: checks and
// locks against double runs, persistence across reloads and finish notices.
export * from "./model/runState";
export { AGENT_RUNTIME_EVENT, type RuntimeSnapshot, type RunAllowed } from "./model/agentRuntime";
export * from "./runtime";
export * from "./finishNotices";
export * from "./resumeRuns";
export * from "./useAgentRuntime";
