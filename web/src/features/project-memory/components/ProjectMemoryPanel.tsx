import { useState } from "react";
import { Link } from "react-router";
import { useAuth } from "@/features/auth";
import { useMemberPermissions } from "@/features/team-admin";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Card, TabStrip } from "@/ui/kit";
import { deleteLesson, promoteProjectProcedure, retryExtraction, setLessonStatus } from "../api/memoryApi";
import { useProjectMemory } from "../hooks/useProjectMemory";
import { LESSON_STATUSES, canRetryJob, lessonActions, type Lesson, type LessonStatus } from "../model/memory";
import { LearningResults } from "./LearningResults";
import { EMPTY_DRAFT } from "../model/lessonDraft";
import { draftOfLesson, LessonEditorDialog } from "./LessonEditorDialog";

const STATUS_TABS: Record<LessonStatus, string> = {
  confirmed: "projectMemory.tabConfirmed",
  proposed: "projectMemory.tabProposed",
  archived: "projectMemory.tabArchived",
};

/**
 * "Memoria del progetto": what agents learned from reviews, confirmed by
 * people before agents receive it. Nothing is read while it is closed.
 */
export function ProjectMemoryPanel({ projectId, isOwner }: { projectId: string; isOwner: boolean }) {
  const t = useTranslate();
  const { user } = useAuth();
  const rights = useMemberPermissions();
  const [open, setOpen] = useState(false);
  const [status, setStatus] = useState<LessonStatus>("confirmed");
  const [editing, setEditing] = useState<Lesson | "new" | null>(null);
  const memory = useProjectMemory(projectId, open, status);
  const canManage = isOwner && rights.canWriteProjects;

  const saved = () => {
    setEditing(null);
    void memory.refresh();
  };

  return (
    <Card className="flex flex-col gap-3 p-4" data-testid="project-memory">
      <div className="flex items-start gap-2">
        <div className="flex-1">
          <h3 className="font-semibold">{t("projectMemory.title")}</h3>
          <p className="text-xs text-muted-foreground">{t("projectMemory.description")}</p>
        </div>
        <Button size="sm" variant="outline" onClick={() => setOpen((value) => !value)}>
          {t(open ? "projectMemory.close" : "projectMemory.open")}
        </Button>
      </div>
      {open ? (
        <>
          <p className="text-xs text-muted-foreground">{t("projectMemory.hint")}</p>
          <div className="flex flex-wrap items-center gap-2">
            <TabStrip
              tabs={LESSON_STATUSES}
              active={status}
              label={(tab) => t(STATUS_TABS[tab])}
              onChange={setStatus}
            />
            <span className="flex-1" />
            {rights.canWriteTasks ? (
              <Button size="sm" onClick={() => setEditing("new")}>
                {t("projectMemory.add")}
              </Button>
            ) : null}
            <Button size="sm" variant="ghost" onClick={() => void memory.refresh()}>
              {t("projectMemory.refresh")}
            </Button>
          </div>
          {memory.error ? (
            <p role="alert" className="text-sm text-destructive">
              {memory.error}
            </p>
          ) : null}
          {memory.lessons.length === 0 ? (
            <p className="text-sm text-muted-foreground">
              {memory.loading ? t("projectMemory.loading") : t("projectMemory.empty")}
            </p>
          ) : (
            <ul className="flex flex-col gap-2">
              {memory.lessons.map((lesson) => (
                <LessonCard
                  key={lesson.id}
                  lesson={lesson}
                  projectId={projectId}
                  actions={canManage ? lessonActions(lesson) : []}
                  busy={memory.busy}
                  onEdit={() => setEditing(lesson)}
                  onStatus={(next) => void memory.act(() => setLessonStatus(lesson, next))}
                  onPromote={() => void memory.act(() => promoteProjectProcedure(lesson))}
                  onDelete={() => void memory.act(() => deleteLesson(lesson))}
                />
              ))}
            </ul>
          )}
          {memory.hasMore ? (
            <Button size="sm" variant="outline" className="self-start" onClick={memory.loadMore}>
              {t("projectMemory.loadMore")}
            </Button>
          ) : null}
          {memory.jobs.length > 0 ? (
            <section className="flex flex-col gap-1">
              <h4 className="text-sm font-medium">{t("projectMemory.jobsTitle")}</h4>
              {memory.jobs.map((job) => (
                <div key={job.id} className="flex items-center gap-2 text-sm">
                  <span>{t(`projectMemory.job_${job.extraction_status}`)}</span>
                  {job.extraction_error ? (
                    <span className="text-xs text-destructive">{job.extraction_error}</span>
                  ) : null}
                  {canRetryJob(job, user?.id ?? null, Date.now()) ? (
                    <Button
                      size="sm"
                      variant="link"
                      disabled={memory.busy}
                      onClick={() => void memory.act(() => retryExtraction(job))}
                    >
                      {t("projectMemory.retryJob")}
                    </Button>
                  ) : null}
                </div>
              ))}
            </section>
          ) : null}
          <LearningResults metrics={memory.metrics} />
          <details className="text-sm">
            <summary className="cursor-pointer font-medium">{t("projectMemory.runsTitle")}</summary>
            <ul className="mt-2 flex flex-col gap-2">
              {memory.runs.map((run) => (
                <li key={run.id}>
                  <p>
                    {[run.provider, run.model].filter(Boolean).join(" / ") || "—"} · {run.status} ·{" "}
                    {new Date(run.started_at).toLocaleString()}
                  </p>
                  <p className="text-xs text-muted-foreground">
                    {t("projectMemory.runLessons", { count: run.lessons.length })}
                  </p>
                  <ul className="ml-4 list-disc text-xs">
                    {run.lessons.map((given) => (
                      <li key={given.id}>
                        {given.title} v{given.revision}: {given.content}
                      </li>
                    ))}
                  </ul>
                </li>
              ))}
            </ul>
          </details>
        </>
      ) : null}
      {editing ? (
        <LessonEditorDialog
          projectId={projectId}
          initial={editing === "new" ? EMPTY_DRAFT : draftOfLesson(editing)}
          current={editing === "new" ? null : { id: editing.id, revision: editing.revision }}
          source={null}
          onSaved={saved}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </Card>
  );
}

function LessonCard({
  lesson,
  projectId,
  actions,
  busy,
  onEdit,
  onStatus,
  onPromote,
  onDelete,
}: {
  lesson: Lesson;
  projectId: string;
  actions: ReturnType<typeof lessonActions>;
  busy: boolean;
  onEdit(): void;
  onStatus(status: LessonStatus): void;
  onPromote(): void;
  onDelete(): void;
}) {
  const t = useTranslate();
  const statusKey = STATUS_TABS[lesson.status as LessonStatus] ?? STATUS_TABS.proposed;
  const supporting = lesson.supporting_lesson_ids?.length ?? 0;
  return (
    <li className="flex flex-col gap-1 rounded-md border p-3 text-sm" data-testid="lesson-card">
      <div className="flex items-center gap-2">
        <span className="flex-1 font-medium">{lesson.title}</span>
        <span className="text-xs text-muted-foreground">{t(statusKey)}</span>
      </div>
      <p className="text-xs text-muted-foreground">
        {t(lesson.kind === "procedure" ? "projectMemory.kindProcedure" : "projectMemory.kindLesson")} · v
        {lesson.revision}
      </p>
      {lesson.situation ? <p className="text-xs italic">{lesson.situation}</p> : null}
      <p className="whitespace-pre-wrap">{lesson.content}</p>
      {lesson.tags.length > 0 ? <p className="text-xs text-muted-foreground">{lesson.tags.join(" · ")}</p> : null}
      {lesson.evidence || lesson.source_task_id || supporting > 0 ? (
        <details className="text-xs">
          <summary className="cursor-pointer">{t("projectMemory.evidence")}</summary>
          {lesson.evidence ? <p className="whitespace-pre-wrap">{lesson.evidence}</p> : null}
          {lesson.source_task_id ? (
            <Link className="underline" to={`/projects/${projectId}?task=${encodeURIComponent(lesson.source_task_id)}`}>
              {t("projectMemory.openSource")}
            </Link>
          ) : null}
          {supporting > 0 ? <p>{t("projectMemory.supportingLessons", { count: supporting })}</p> : null}
        </details>
      ) : null}
      {lesson.skill_id ? <p className="text-xs text-primary">{t("projectMemory.skillCreated")}</p> : null}
      {actions.length > 0 ? (
        <div className="flex flex-wrap gap-1">
          {actions.includes("edit") ? (
            <Button size="sm" variant="outline" disabled={busy} onClick={onEdit}>
              {t("projectMemory.edit")}
            </Button>
          ) : null}
          {actions.includes("confirm") ? (
            <Button size="sm" variant="outline" disabled={busy} onClick={() => onStatus("confirmed")}>
              {t("projectMemory.confirm")}
            </Button>
          ) : null}
          {actions.includes("archive") ? (
            <Button size="sm" variant="outline" disabled={busy} onClick={() => onStatus("archived")}>
              {t("projectMemory.archive")}
            </Button>
          ) : null}
          {actions.includes("promote") ? (
            <Button size="sm" variant="outline" disabled={busy} onClick={onPromote}>
              {t("projectMemory.promote")}
            </Button>
          ) : null}
          {actions.includes("delete") ? (
            <Button size="sm" variant="destructive" disabled={busy} onClick={onDelete}>
              {t("projectMemory.delete")}
            </Button>
          ) : null}
        </div>
      ) : null}
    </li>
  );
}
