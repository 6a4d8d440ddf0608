import { attachmentRefusal, attachmentSlots, taskApprovalIssues, type AttachmentRefusal } from "@/features/tasks";
import {
  inheritedStartBranch,
  type DetailProject,
  type FormChecklistItem,
  type ProjectTaskOption,
} from "@/features/task-detail";

/** What the quick dialog holds until it creates the task. */
export interface TaskDraft {
  name: string;
  description: string;
  review_checklist: FormChecklistItem[];
  projectId: string | null;
  parentTaskId: string | null;
  personIds: string[];
  agentIds: string[];
}

/**
 * The new task's git: in a git project it gets a branch of its own, started
 * where its parent works, else from the primary branch.
 */
export function draftGitFields(
  project: DetailProject | null,
  tasks: readonly ProjectTaskOption[],
  parentTaskId: string | null,
): { create_git_branch: boolean; git_base_branch: string | null } {
  const gitEnabled = project?.git_enabled === true;
  return {
    create_git_branch: gitEnabled,
    git_base_branch: project ? inheritedStartBranch(project, tasks, parentTaskId) : null,
  };
}

/** The first rule the draft breaks, as a translation key, or null when it can be created. */
export function draftProblem(draft: TaskDraft, projectsOffered: boolean): string | null {
  if (!draft.name.trim()) return "taskApproval.needTitle";
  if (draft.review_checklist.some((item) => !item.text.trim())) return "taskApproval.emptyCriteria";
  if (projectsOffered && !draft.projectId) return "tasks.chooseProject";
  return null;
}

/** What the project's rules ask of a draft before it becomes a task. */
export interface DraftReviewContext {
  aiReviewerId: string | null;
  approvalRequired: boolean;
  reviewRequired: boolean;
}

type Flags = { approval_required?: boolean | null; ai_review_required?: boolean | null };

/**
 * The context as the backend answers it. The flags may stand at the top or
 * under `state`; a missing review flag follows the approval one, and only an
 * explicit false lifts a requirement.
 */
export function draftReviewContextOf(answer: unknown): DraftReviewContext {
  const record = (answer ?? {}) as Flags & { state?: Flags | null; policy?: { ai_reviewer_id?: string | null } | null };
  const approval = record.approval_required ?? record.state?.approval_required ?? null;
  const review = record.ai_review_required ?? record.state?.ai_review_required ?? approval;
  return {
    aiReviewerId: record.policy?.ai_reviewer_id ?? null,
    approvalRequired: approval !== false,
    reviewRequired: review !== false,
  };
}

/** The translation keys of what a draft lacks for a review or an approval. */
export function draftApprovalIssues(draft: TaskDraft): string[] {
  return taskApprovalIssues({ description: draft.description, review_checklist: draft.review_checklist });
}

/** A review stays current while neither the draft nor its reviewer changes. */
export function draftFingerprint(draft: TaskDraft, agentId: string | null, localPath: string | null): string {
  return JSON.stringify({
    agentId,
    localPath,
    name: draft.name.trim(),
    description: draft.description.trim(),
    criteria: draft.review_checklist.map((item) => item.text.trim()),
  });
}

export interface PendingFilesResult {
  accepted: File[];
  /** The refusals to show: the limit first, then each skipped file's reason. */
  refusals: AttachmentRefusal[];
}

/** The files that may join the pending ones: only as many as there are free places, each checked. */
export function acceptPendingFiles(pendingCount: number, offered: readonly File[]): PendingFilesResult {
  const slots = attachmentSlots(pendingCount, offered.length);
  const refusals: AttachmentRefusal[] = slots.refusal ? [slots.refusal] : [];
  const accepted: File[] = [];
  for (const file of offered.slice(0, slots.accepted)) {
    const refusal = attachmentRefusal(file);
    if (refusal) refusals.push(refusal);
    else accepted.push(file);
  }
  return { accepted, refusals };
}

export interface GateInput {
  context: "loading" | "failed" | DraftReviewContext;
  /** What the draft lacks for a review or an approval (translation keys). */
  issues: readonly string[];
  reviewing: boolean;
  /** A finished review whose fingerprint is still the draft's. */
  currentReview: boolean;
  agentsLoaded: boolean;
  /** The desktop application with the project's folder on this computer. */
  reviewAvailable: boolean;
  reviewerKnown: boolean;
}

export type GateAnswer =
  | { kind: "create"; register: "finished" | "background" | null }
  | { kind: "wait"; messages: string[] }
  | { kind: "review" };

const wait = (...messages: string[]): GateAnswer => ({ kind: "wait", messages });

/**
 * Whether a draft may become a task now. A review that is required but has
 * not run yet runs first (the user then reads it and creates); with approval
 * required too, the task is created at once and reviewed in the background.
 */
export function draftGate(input: GateInput): GateAnswer {
  if (input.reviewing) return wait();
  if (input.context === "loading") return wait("taskApproval.loading");
  if (input.context === "failed") return wait("taskApproval.contextUnavailable");
  const { reviewRequired, approvalRequired } = input.context;
  if ((reviewRequired || approvalRequired) && input.issues.length > 0) return wait(...input.issues);
  if (input.currentReview) return { kind: "create", register: "finished" };
  if (!reviewRequired) return { kind: "create", register: null };
  if (!input.agentsLoaded) return wait("taskApproval.aiLoadingAgents");
  if (!input.reviewAvailable) return wait("taskApproval.unavailable");
  if (!input.reviewerKnown) return wait("taskApproval.chooseReviewer");
  if (approvalRequired) return { kind: "create", register: "background" };
  return { kind: "review" };
}
