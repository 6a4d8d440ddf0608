// Task, board and comment operations that every task view shares.
export * from "./events";
export * from "./model/types";
export * from "./model/taskPayload";
export * from "./model/colors";
export * from "./model/columnConfig";
export * from "./model/columnKey";
export * from "./model/branchName";
export * from "./model/columnDraft";
export * from "./model/tagRules";
export * from "./model/boardRules";
export * from "./model/mentions";
export * from "./model/taskPeople";
export * from "./model/attachments";
export * from "./model/activityText";
export * from "./model/approvalIssues";
export * from "./model/keysetPage";
export { draftReviewKey, PREREVIEW_MESSAGES_LIMIT, type DraftReviewKeyParts } from "./model/prereviewBuffer";
export { callTaskRpc, isStaleWriteError } from "./api/taskRpc";
export * from "./api/taskWrites";
export * from "./api/createTask";
export * from "./api/taskAgents";
export * from "./api/boardMoves";
export * from "./api/boardStates";
export * from "./api/accountColumns";
export * from "./api/tags";
export * from "./api/comments";
export * from "./api/activity";
export * from "./api/aiChats";
export * from "./api/attachments";
export * from "./api/skills";
export * from "./api/approvals";
export {
  registerDraftReview,
  startPrereview,
  type DraftReviewRegistration,
  type PrereviewSink,
  type StoredReview,
} from "./api/prereview";

export type { TaskScope } from "./api/taskPages";
export * from "./model/columnDefs";
export {
  AccountColumnsProvider,
  useAccountColumns,
  useAccountColumnsState,
  type AccountColumnsValue,
} from "./components/AccountColumnsProvider";
export { chatAgentMode, type ChatAgentMode } from "./settings";
export * from "./model/moveRules";
