export * from "./api";
export * from "./model/agentErrors";
export * from "./model/agentEvents";
export * from "./agentTurn";
export * from "./model/pendingRequests";
export * from "./model/transcript";
export * from "./model/turnCollector";
