import { translate } from "@/platform/i18n/translator";
import { attachmentsPromptBlock } from "./attachmentsBlock";
import { commentsBlock } from "./commentText";
import { commentsByOther, taskByOther, type PromptContext } from "./promptContext";
import { wrapUntrustedSource } from "./untrustedSource";

function maybeWrapped(wrap: boolean, source: string, text: string): string {
  return wrap ? wrapUntrustedSource(source, text) : text;
}

function gitLines(context: PromptContext): Array<string | null> {
  if (!context.gitEnabled) return [translate("agentPrompt.gitDisabled")];
  const branch = context.task.git_branch?.trim();
  const base = context.task.git_base_branch?.trim();
  const branchLine =
    context.mode !== "agent"
      ? null
      : branch
        ? translate("agentPrompt.gitBranchExisting", { branch })
        : translate("agentPrompt.gitBranchNew", {
            base: base ? translate("agentPrompt.gitBranchBase", { branch: base }) : "",
          });
  const conventions = context.gitConventionsEnabled ? translate("agentPrompt.gitConventions") : null;
  return [branchLine, conventions];
}

function checklistLines(context: PromptContext, wrapTask: boolean): string | null {
  const items = (context.task.review_checklist ?? []).filter((item) => item.text?.trim());
  if (!items.length) return null;
  const list = items.map((item) => `- ${item.text.trim()}`).join("\n");
  return `${translate("autonomy.acceptanceChecklist")}\n${maybeWrapped(wrapTask, "task-description", list)}`;
}

function skillLines(context: PromptContext): string {
  if (!context.skills.length) return translate("agentPrompt.noSkills");
  const list = context.skills.map((skill) => `- ${skill.name}: ${skill.description?.trim() || skill.slug}`).join("\n");
  return maybeWrapped(context.remote, "skill-list", list);
}

/** The task's data for this turn, newer than anything earlier turns saw. */
export function buildTaskContext(context: PromptContext): string {
  const { task, remote } = context;
  const wrapTask = remote || taskByOther(context);
  const wrapComments = remote || commentsByOther(context);
  const description = task.description?.trim();
  const lines: Array<string | null> = [
    translate("agentPrompt.currentTaskData"),
    translate("agentPrompt.project", { name: context.projectName }),
    context.projectDescription?.trim()
      ? translate("agentPrompt.projectDescription", {
          text: maybeWrapped(remote, "project-description", context.projectDescription.trim()),
        })
      : null,
    context.projectContext?.trim()
      ? translate("agentPrompt.projectContext", {
          text: maybeWrapped(remote, "project-context", context.projectContext.trim()),
        })
      : null,
    context.localPath ? translate("agentPrompt.localRepo", { path: context.localPath }) : null,
    "",
    translate("agentPrompt.task", { name: task.name }),
    translate("agentPrompt.boardColumn", { column: context.boardColumn }),
    translate("agentPrompt.ganttStatus", { status: task.status }),
    translate("agentPrompt.progress", { value: task.progress }),
    translate("agentPrompt.dates", { start: task.start_date, end: task.end_date }),
    ...gitLines(context),
    description
      ? `${translate("agentPrompt.taskDescription")}\n${maybeWrapped(wrapTask, "task-description", description)}`
      : translate("agentPrompt.taskDescriptionEmpty"),
    checklistLines(context, wrapTask),
    "",
    translate("agentPrompt.comments"),
    maybeWrapped(wrapComments, "task-comments", commentsBlock(context.comments)),
    "",
    translate("agentPrompt.activeSkills"),
    skillLines(context),
    "",
    translate("agentPrompt.attachments"),
    attachmentsPromptBlock(context.attachments, {
      currentUserId: context.currentUserId,
      remote,
      comments: context.comments,
    }),
  ];
  return lines.filter((line): line is string => line !== null).join("\n");
}
