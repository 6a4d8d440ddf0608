/**
 * Refusal codes of the task, board, comment and approval procedures and the
 * texts they are shown with. A code whose procedures raise more than one
 * sentence is not listed: its own message says which case it is.
 */
export const TASK_ERROR_KEYS: Readonly<Record<string, string>> = {
  TK001: "taskErrors.taskNotFound",
  TK003: "taskErrors.columnNotFound",
  TK005: "taskErrors.assigneeNotInProject",
  TK006: "taskErrors.tagNotFound",
  TK007: "columns.titleLength",
  TK008: "columns.colorInvalid",
  TK009: "columns.titleTaken",
  TK011: "taskErrors.mergeTargetInvalid",
  TK012: "taskErrors.columnListMismatch",
  TK013: "taskErrors.taskChanged",
  TK014: "taskErrors.branchChanged",
  TK016: "taskErrors.targetProjectInvalid",
  TC001: "taskErrors.commentNotFound",
  TC003: "taskErrors.ownCommentsOnly",
  TC004: "taskErrors.attachmentNotFound",
  TC005: "taskErrors.attachmentLimit",
  TA001: "taskErrors.approvalChanged",
  TA002: "taskErrors.approvalActionInvalid",
  TA003: "taskErrors.notAnApprover",
  TA004: "taskErrors.approvalNotRequired",
  TA005: "taskErrors.approvalBeforeColumn",
  TA006: "taskErrors.changesNoteRequired",
  TA007: "taskErrors.reviewerUnavailable",
  TA008: "taskErrors.aiReviewIncomplete",
};

/** Guarded writes refused because someone changed the record first: reload, then act again. */
const STALE_CODES = new Set(["TK013", "TK014", "TA001"]);

export function isStaleWriteCode(code: string): boolean {
  return STALE_CODES.has(code);
}
