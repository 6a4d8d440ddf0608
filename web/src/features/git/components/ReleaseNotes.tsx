// A release's notes: the changelog markdown shown as the small set of
// elements release notes use, with the tasks they mention made buttons.
import { Fragment, useEffect, useMemo, useState, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { Alert } from "@/ui/kit";
import type { GitTask } from "../model/gitTask";
import { errorText } from "../model/errorText";
import {
  headCommitParts,
  itemTexts,
  parseMarkdown,
  referencedTaskNumbers,
  sectionHeadingKey,
  taskReferenceParts,
  type Block,
  type Inline,
  type ListBlock,
} from "../model/releaseMarkdown";
import { withoutChangelogMarkers } from "../model/releases";

export type ReleaseNoteTask = Pick<GitTask, "id" | "name" | "project_id" | "task_number" | "git_head_commit">;

export interface ReleaseNotesProps {
  notes: string;
  tasks?: readonly ReleaseNoteTask[];
  projectId?: string | null;
  onOpenTask?: (task: ReleaseNoteTask) => void;
}

/** The tasks of the project the notes name by number but the caller did not give, read from the backend. */
function useNamedTasks(text: string, given: readonly ReleaseNoteTask[], projectId: string | null | undefined) {
  const [fetched, setFetched] = useState<ReleaseNoteTask[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const missingKey = useMemo(() => {
    const known = new Set(given.map((task) => task.task_number));
    return referencedTaskNumbers(text)
      .filter((number) => !known.has(number))
      .join(",");
  }, [text, given]);

  useEffect(() => {
    setFetched([]);
    setFailure(null);
    if (!projectId || !missingKey) return;
    let current = true;
    const numbers = missingKey.split(",").map(Number);
    backendClient
      .from("tasks")
      .select("id, name, project_id, task_number, archived_at, git_head_commit")
      .eq("project_id", projectId)
      .in("task_number", numbers)
      .then((answer) => rowsOrThrow<ReleaseNoteTask>(answer))
      .then(
        (rows) => current && setFetched(rows),
        (error: unknown) => current && setFailure(errorText(error, translate("projects.releaseTasksFailed"))),
      );
    return () => {
      current = false;
    };
  }, [projectId, missingKey]);
  return { fetched, failure };
}

interface Links {
  taskOf: (number: number) => ReleaseNoteTask | undefined;
  tasksAtHead: (prefix: string) => ReleaseNoteTask[];
  open: ((task: ReleaseNoteTask) => void) | null;
}

function TaskButton({ task, links }: { task: ReleaseNoteTask; links: Links }) {
  const open = links.open;
  if (!open) return <span title={task.name}>#{task.task_number}</span>;
  return (
    <button
      type="button"
      className="rounded px-0.5 font-medium text-primary underline-offset-2 hover:underline"
      title={task.name}
      onClick={() => open(task)}
    >
      #{task.task_number}
    </button>
  );
}

/** The text of a list item with its task references (or, without any, its head commits) made buttons. */
function ItemText({ text, links, mode }: { text: string; links: Links; mode: "tasks" | "commits" }) {
  if (mode === "tasks") {
    return taskReferenceParts(text, links.taskOf).map((part, index) =>
      part.kind === "text" ? (
        <Fragment key={index}>{part.text}</Fragment>
      ) : (
        <TaskButton key={index} task={part.task} links={links} />
      ),
    );
  }
  return headCommitParts(text, links.tasksAtHead).map((part, index) =>
    typeof part === "string" ? (
      <Fragment key={index}>{part}</Fragment>
    ) : (
      <Fragment key={index}>
        {part.map((task) => (
          <Fragment key={task.id}>
            {" · "}
            <TaskButton task={task} links={links} />
          </Fragment>
        ))}
      </Fragment>
    ),
  );
}

function Inlines(props: { inlines: readonly Inline[]; links: Links; mode: "plain" | "tasks" | "commits" }): ReactNode {
  const { links, mode } = props;
  return props.inlines.map((inline, index) => {
    switch (inline.kind) {
      case "text":
        return mode === "plain" ? (
          <Fragment key={index}>{inline.text}</Fragment>
        ) : (
          <ItemText key={index} text={inline.text} links={links} mode={mode} />
        );
      case "code":
        return (
          <code key={index} className="rounded bg-muted px-1 font-mono text-[0.9em]">
            {inline.text}
          </code>
        );
      case "break":
        return <br key={index} />;
      case "strong":
        return (
          <strong key={index}>
            <Inlines inlines={inline.children} links={links} mode={mode} />
          </strong>
        );
      case "em":
        return (
          <em key={index}>
            <Inlines inlines={inline.children} links={links} mode={mode} />
          </em>
        );
      case "unwrapped":
        return <Inlines key={index} inlines={inline.children} links={links} mode="plain" />;
    }
  });
}

function List({ list, links }: { list: ListBlock; links: Links }) {
  const items = list.items.map((item, index) => {
    const names = itemTexts(item.inlines).some((text) =>
      taskReferenceParts(text, links.taskOf).some((part) => part.kind === "task"),
    );
    return (
      <li key={index}>
        <Inlines inlines={item.inlines} links={links} mode={names ? "tasks" : "commits"} />
        {item.lists.map((nested, at) => (
          <List key={at} list={nested} links={links} />
        ))}
      </li>
    );
  });
  return list.ordered ? <ol className="list-decimal pl-5">{items}</ol> : <ul className="list-disc pl-5">{items}</ul>;
}

const HEADING_CLASS = { 2: "text-base font-semibold", 3: "text-sm font-semibold", 4: "text-sm font-medium" };

function Blocks({ blocks, links }: { blocks: readonly Block[]; links: Links }) {
  const t = useTranslate();
  return blocks.map((block, index) => {
    switch (block.kind) {
      case "heading": {
        const Tag = `h${block.level}` as const;
        const section = sectionHeadingKey(block);
        return (
          <Tag key={index} className={HEADING_CLASS[block.level]}>
            {section ? t(section) : <Inlines inlines={block.inlines} links={links} mode="plain" />}
          </Tag>
        );
      }
      case "paragraph":
        return (
          <p key={index}>
            <Inlines inlines={block.inlines} links={links} mode="plain" />
          </p>
        );
      case "pre":
        return (
          <pre key={index} className="overflow-x-auto rounded-md bg-muted p-2 font-mono text-xs">
            {block.text}
          </pre>
        );
      case "quote":
        return (
          <blockquote key={index} className="border-l-2 pl-3 text-muted-foreground">
            <Blocks blocks={block.blocks} links={links} />
          </blockquote>
        );
      case "list":
        return <List key={index} list={block} links={links} />;
    }
  });
}

/** Release notes without the changelog markers, with links to the project's tasks they mention. */
export function ReleaseNotes({ notes, tasks = [], projectId, onOpenTask }: ReleaseNotesProps) {
  const t = useTranslate();
  const text = withoutChangelogMarkers(notes).trim();
  const given = useMemo(
    () => tasks.filter((task) => !projectId || !task.project_id || task.project_id === projectId),
    [tasks, projectId],
  );
  const { fetched, failure } = useNamedTasks(text, given, projectId);
  const blocks = useMemo(() => parseMarkdown(text), [text]);
  const links = useMemo<Links>(() => {
    const known = [...given, ...fetched].filter((task) => typeof task.task_number === "number");
    const byNumber = new Map(known.map((task) => [task.task_number as number, task]));
    return {
      taskOf: (number) => byNumber.get(number),
      tasksAtHead: (prefix) => known.filter((task) => task.git_head_commit?.trim().startsWith(prefix)),
      open: onOpenTask ?? null,
    };
  }, [given, fetched, onOpenTask]);

  if (!text) return <p className="text-sm text-muted-foreground">{t("projects.releaseNoNotes")}</p>;
  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="release-notes">
      {failure ? <Alert variant="destructive">{failure}</Alert> : null}
      <Blocks blocks={blocks} links={links} />
    </div>
  );
}
