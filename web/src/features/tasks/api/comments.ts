import { backendClient, dataOrThrow, fetchInChunks } from "@/platform/backend";
import { callTaskRpc } from "./taskRpc";
import type { PageCursor } from "../model/keysetPage";
import { readTaskPage, type TaskScope } from "./taskPages";
import { mentionedUserIds } from "../model/mentions";

export interface CommentAuthor {
  id: string;
  email: string | null;
  full_name: string | null;
  avatar: string | null;
}

/** A row of `task_comments`. */
export interface TaskCommentRow {
  id: string;
  account_id: string;
  project_id: string;
  task_id: string;
  author_user_id: string | null;
  /** Set on comments written on behalf of an agent. */
  author_agent_id?: string | null;
  content: string;
  deleted_at: string | null;
  created_at: string;
  updated_at: string;
  [column: string]: unknown;
}

export type TaskComment = TaskCommentRow & { author: CommentAuthor; mention_user_ids: string[] };

export interface CommentPage {
  comments: TaskComment[];
  hasMore: boolean;
  /** The cursor of the next older page, or null when there is none. */
  nextCursor: PageCursor | null;
}

/** One page of a task's comments, 30 at most, oldest first, with authors and mentions. */
export async function loadTaskComments(scope: TaskScope, cursor: PageCursor | null = null): Promise<CommentPage> {
  const { oldestFirst, hasMore, nextCursor } = await readTaskPage<TaskCommentRow>("task_comments", scope, cursor, true);
  const ids = oldestFirst.map((comment) => comment.id);
  const mentions = dataOrThrow(
    await fetchInChunks<{ comment_id: string; user_id: string }>(ids, (slice) =>
      backendClient.from("task_comment_mentions").select("*").in("comment_id", slice),
    ),
  );
  const authors = await loadAuthors(oldestFirst.map((comment) => comment.author_user_id));
  const comments = oldestFirst.map((comment) => ({
    ...comment,
    author: authors.get(comment.author_user_id ?? "") ?? emptyAuthor(comment.author_user_id ?? ""),
    mention_user_ids: mentions.filter((row) => row.comment_id === comment.id).map((row) => row.user_id),
  }));
  return { comments, hasMore, nextCursor };
}

function emptyAuthor(id: string): CommentAuthor {
  return { id, email: null, full_name: null, avatar: null };
}

async function loadAuthors(userIds: readonly (string | null)[]): Promise<Map<string, CommentAuthor>> {
  const ids = [...new Set(userIds.filter((id): id is string => Boolean(id)))];
  const profiles = dataOrThrow(
    await fetchInChunks<CommentAuthor>(ids, (slice) =>
      backendClient.from("profiles").select("id, email, full_name, avatar").in("id", slice),
    ),
  );
  return new Map(profiles.map((profile) => [profile.id, profile]));
}

/** A new comment (no id) or an edit; the mentions are read from the text. */
export function saveTaskComment(
  scope: TaskScope,
  content: string,
  commentId: string | null = null,
): Promise<TaskCommentRow> {
  return callTaskRpc("save_task_comment", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_task_id: scope.taskId,
    p_content: content,
    p_mention_user_ids: mentionedUserIds(content),
    p_comment_id: commentId,
  });
}

/** A comment written by an agent during a run. */
export function saveAgentTaskComment(
  scope: TaskScope,
  agentId: string,
  content: string,
  metadata?: Record<string, unknown>,
): Promise<TaskCommentRow> {
  return callTaskRpc("save_agent_task_comment", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_task_id: scope.taskId,
    p_content: content,
    p_agent_id: agentId,
    ...(metadata === undefined ? {} : { p_metadata: metadata }),
  });
}

export async function deleteTaskComment(scope: TaskScope, commentId: string): Promise<void> {
  await callTaskRpc("delete_task_comment", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_task_id: scope.taskId,
    p_comment_id: commentId,
  });
}

/** True when a comment was changed after it was written (more than a second later). */
export function wasEdited(comment: Pick<TaskCommentRow, "created_at" | "updated_at">): boolean {
  return Date.parse(comment.updated_at) - Date.parse(comment.created_at) > 1000;
}
