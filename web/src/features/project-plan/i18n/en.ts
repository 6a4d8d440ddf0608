// Texts of project plans: statuses, progress kinds and reasons.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  projectPlan: {
    draft: "Draft",
    approved: "Approved",
    active: "In progress",
    ready: "Ready for the final merge",
    completed: "Completed",
    suspended: "Suspended · awaiting approval",
    repairTask: "Corrective task",
    progress_completed: "Completed",
    progress_active: "In progress",
    progress_review: "Under verification",
    progress_attention: "Needs action",
    progress_pending: "Not started",
    reason_approval: "Your approval of the task is required.",
    reason_approval_other: "Waiting for a colleague’s approval.",
    reason_migration: "Apply or confirm the migrations the tester listed.",
    reason_drift: "Review the changed requirements or the prerequisites of this task.",
    reason_unavailable: "Task archived or unavailable.",
    reason_blocked: "Open the task to check and clear the block.",
    actionFailed: "The plan operation did not complete.",
  },
};
