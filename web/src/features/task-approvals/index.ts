// Approvals of tasks: the approval panel of the task editor, the AI review
// of a task or draft, and the approval badges of the board.
export * from "./model/aiReport";
export * from "./model/panelAction";
export * from "./model/useTaskApprovalPanel";
export * from "./api/approvalWrites";
export { ApprovalPanel, type ApprovalPerson } from "./components/ApprovalPanel";
export { useTaskApprovals } from "./model/useTaskApprovals";
export { ApprovalBadge } from "./components/ApprovalBadge";
export * from "./api/analyzeTask";
export { AiReviewView, type ReviewControls } from "./components/AiReviewView";
export { TaskAiReview } from "./components/TaskAiReview";
export { RejectDialog } from "./components/RejectDialog";
export { rejectTask } from "./api/rejectTask";
export * from "./model/reviewStream";
export { ApprovalPolicyEditor, type ApprovalPolicyDraft } from "./components/ApprovalPolicyEditor";
