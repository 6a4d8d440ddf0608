// The computer's autonomous work for the signed-in user: the scheduler, its
// workers' pass and the lease every worker holds while it works.
export * from "./model/schedulerConstants";
export * from "./model/workerPass";
export * from "./model/schedulerLoop";
export { relayAutonomyWakes } from "./model/wakeRelay";
export * from "./model/workLease";
export * from "./model/phaseFailure";
export * from "./model/secretRedaction";
export * from "./model/autonomyTick";
export * from "./api/officeAgentCall";
export { AUTONOMY_WORKERS } from "./model/autonomyWorkers";
export { useAutonomyScheduler } from "./useAutonomyScheduler";
export { runProjectLearning, projectLessonsSchema, PROJECT_LEARNING_INSTRUCTIONS } from "./workers/projectLearning";
export {
  tickOfficeJobs,
  claimOfficeJob,
  runOfficeJob,
  knowledgeSourceIds,
  type OfficeJob,
} from "./officeJobs/officeJobs";
export {
  subscribeTobbinAnswer,
  createMemoryActivityChannel,
  openMemoryActivityWriter,
  memoryActivityMessageSchema,
  MEMORY_ACTIVITY_STALE_MS,
  type MemoryActivityState,
  type MemoryActivityWriter,
} from "./officeJobs/channels";
export { resolveAgentRuntime, type AgentRuntime } from "./model/personaRuntime";
export { useOfficeJobTicker } from "./useOfficeJobTicker";
