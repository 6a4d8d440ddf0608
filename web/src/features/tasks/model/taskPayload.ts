import type { ChecklistItem } from "./types";

export type TaskDifficulty = "low" | "medium" | "high";

/** What a task editor or a task record hands to a create or a full save. */
export interface TaskDraft {
  name: string;
  start_date: string;
  end_date: string;
  color: string;
  status: string;
  progress: number;
  sort_order: number;
  description?: string | null;
  parent_task_id?: string | null;
  review_checklist?: ChecklistItem[] | null;
  review_notes?: string | null;
  code?: unknown;
  create_git_branch?: unknown;
  git_base_branch?: string | null;
  difficulty?: unknown;
}

/** The task fields every create and every full save sends (p_task_data). */
export interface TaskWritePayload {
  review_checklist: ChecklistItem[];
  review_notes: string;
  name: string;
  description: string | null;
  start_date: string;
  end_date: string;
  color: string;
  status: string;
  progress: number;
  sort_order: number;
  parent_task_id: string | null;
  code: boolean;
  create_git_branch: boolean;
  git_base_branch: string | null;
  difficulty: TaskDifficulty;
}

const DIFFICULTIES: readonly TaskDifficulty[] = ["low", "medium", "high"];

export function taskDifficulty(value: unknown): TaskDifficulty {
  return DIFFICULTIES.includes(value as TaskDifficulty) ? (value as TaskDifficulty) : "medium";
}

export function taskWritePayload(draft: TaskDraft): TaskWritePayload {
  return {
    review_checklist: draft.review_checklist ?? [],
    review_notes: draft.review_notes ?? "",
    name: draft.name,
    description: draft.description ?? null,
    start_date: draft.start_date,
    end_date: draft.end_date,
    color: draft.color,
    status: draft.status,
    progress: draft.progress,
    sort_order: draft.sort_order,
    parent_task_id: draft.parent_task_id ?? null,
    code: draft.code === true,
    create_git_branch: draft.create_git_branch === true,
    git_base_branch: draft.git_base_branch ?? null,
    difficulty: taskDifficulty(draft.difficulty),
  };
}

/** Only the fields whose value is defined: an update never clears what it does not name. */
export function definedFields<T extends object>(changes: T): Partial<T> {
  return Object.fromEntries(Object.entries(changes).filter(([, value]) => value !== undefined)) as Partial<T>;
}
