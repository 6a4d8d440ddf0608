import type { TaskRecord } from "@/features/tasks";

export type RunMode = "agent" | "ask";

export type PromptPerson = { full_name?: string | null; email?: string | null };

export type PromptComment = {
  id: string;
  content: string;
  author_user_id?: string | null;
  author?: PromptPerson | null;
};

/** An attachment as a turn sees it: its link, its uploader, and whether its image goes with this turn. */
export type PromptAttachment = {
  id: string;
  file_name: string;
  content_type: string | null;
  comment_id: string | null;
  url: string | null;
  uploaded_by_user_id: string | null;
  uploader: PromptPerson | null;
  cli_file_name?: string;
  image_attached?: boolean;
};

export type PromptSkill = { slug: string; name: string; description: string | null };

/** Everything a task turn's system prompt and message are made of. */
export type PromptContext = {
  projectId: string;
  projectName: string;
  projectDescription: string | null;
  projectContext: string | null;
  task: TaskRecord & { git_branch?: string | null };
  boardColumn: string;
  skills: PromptSkill[];
  attachments: PromptAttachment[];
  comments: PromptComment[];
  localPath: string | null;
  gitEnabled: boolean;
  gitConventionsEnabled: boolean;
  mode: RunMode;
  agentName: string | null;
  currentUserId: string | null;
  /** An isolated run for a teammate on this computer. */
  remote: boolean;
};

function byOther(userId: string | null | undefined, currentUserId: string | null): boolean {
  return Boolean(userId) && userId !== currentUserId;
}

export function taskByOther(context: PromptContext): boolean {
  return byOther(context.task.user_id, context.currentUserId);
}

export function commentsByOther(context: Pick<PromptContext, "comments" | "currentUserId">): boolean {
  return context.comments.some((comment) => byOther(comment.author_user_id, context.currentUserId));
}

export function attachmentsByOther(attachments: readonly PromptAttachment[], currentUserId: string | null): boolean {
  return attachments.some((attachment) => byOther(attachment.uploaded_by_user_id, currentUserId));
}

/** Whether the turn reads text that other people wrote (and the agent must be told so). */
export function hasOthersContent(context: PromptContext): boolean {
  return (
    taskByOther(context) || commentsByOther(context) || attachmentsByOther(context.attachments, context.currentUserId)
  );
}

export function personName(person: PromptPerson | null | undefined, fallback: string): string {
  return person?.full_name?.trim() || person?.email?.trim() || fallback;
}
