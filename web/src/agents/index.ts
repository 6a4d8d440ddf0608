export * from "./agentCommands";
export * from "./agentErrors";
export * from "./agentEvents";
export * from "./agentTurn";
export * from "./pendingRequests";
export * from "./transcript";
export * from "./turnCollector";
