/** A task as the backend's `tasks` rows carry it (the columns the UI reads). */
export interface TaskRecord {
  id: string;
  project_id: string;
  user_id?: string | null;
  task_number?: number | null;
  name: string;
  description: string | null;
  status: string;
  progress: number;
  color: string;
  start_date: string;
  end_date: string;
  sort_order: number;
  parent_task_id: string | null;
  code?: boolean;
  difficulty?: string | null;
  review_checklist?: ChecklistItem[] | null;
  review_notes?: string | null;
  create_git_branch?: boolean;
  git_base_branch?: string | null;
  archived_at?: string | null;
  awaiting_approval?: boolean | null;
  created_at?: string;
  updated_at?: string;
  /** Kept on the record by the board: the normalised status and the board order. */
  boardColumn?: string;
  boardSortOrder?: number;
  project_name?: string;
  project_color?: string;
  [column: string]: unknown;
}

/** One acceptance criterion of a task's reviewer checklist. */
export interface ChecklistItem {
  id?: string;
  text: string;
  [field: string]: unknown;
}

/** A task's place on the board: its column key and its order inside the column. */
export interface BoardPosition {
  column_id: string;
  sort_order: number;
}

/** Task id -> board position. */
export type BoardStates = Record<string, BoardPosition>;
