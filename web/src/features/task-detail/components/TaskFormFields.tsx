import { useId, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { formatElapsed } from "@/features/agents";
import { DictationButton } from "@/features/dictation";
import { TASK_COLORS, type ColumnDefinition, type Tag } from "@/features/tasks";
import { Input, Label, Textarea } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { DESCRIPTION_LIMIT, TASK_NAME_LIMIT, type TaskFormErrors, type TaskFormValues } from "../model/taskForm";
import { dependencyOptions, taskTreeOptions } from "../model/taskTree";
import type { ProjectTaskOption } from "../api/taskDetail";
import { AssigneePicker, type AssignableAgent, type AssignablePerson } from "./AssigneePicker";
import { MultiPicker } from "./MultiPicker";
import { ReviewChecklistField } from "./ReviewChecklistField";
import { TaskTagPicker } from "./TaskTagPicker";
import { TaskStartBranchPicker, type StartBranchContext } from "./TaskStartBranchPicker";

export interface TaskFormContext {
  taskId: string | null;
  projectTasks: readonly ProjectTaskOption[];
  columns: readonly ColumnDefinition[];
  columnTitle(key: string): string;
  people: readonly AssignablePerson[];
  agents: readonly AssignableAgent[];
  tags: readonly Tag[];
  createTag(name: string): Promise<Tag>;
  /** The branch the task starts from, when its project uses git. */
  startBranch: StartBranchContext | null;
  /** The status cannot change while the task waits for approval. */
  statusLocked: boolean;
  agentRunMs: number;
  disabled: boolean;
}

interface TaskFormFieldsProps {
  values: TaskFormValues;
  errors: TaskFormErrors;
  change(patch: Partial<TaskFormValues>): void;
  /** Fills in a value the form offers on its own; it does not count as an edit. */
  fillDefault(patch: Partial<TaskFormValues>): void;
  context: TaskFormContext;
  /** Shown in the planning section when creating: the files to attach. */
  pendingAttachments?: ReactNode;
}

function FieldError({ error }: { error?: string }) {
  const t = useTranslate();
  return error ? (
    <p role="alert" className="text-xs text-destructive">
      {t(error)}
    </p>
  ) : null;
}

function Field({ label, error, children }: { label: string; error?: string; children(id: string): ReactNode }) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      {children(id)}
      <FieldError error={error} />
    </div>
  );
}

function Section({ title, children }: { title?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      {title ? <h3 className="text-sm font-semibold text-muted-foreground">{title}</h3> : null}
      {children}
    </section>
  );
}

const SELECT_CLASS = "h-9 rounded-md border bg-card px-2 text-sm disabled:opacity-60";

/** The full task form: what the task is, its planning, its team and its links. */
export function TaskFormFields({
  values,
  errors,
  change,
  fillDefault,
  context,
  pendingAttachments,
}: TaskFormFieldsProps) {
  const t = useTranslate();
  const parents = taskTreeOptions(context.projectTasks, context.taskId);
  const dependencyChoices = dependencyOptions(context.projectTasks, context.taskId, "");
  const statusKeys = context.columns.some((column) => column.id === values.status)
    ? context.columns.map((column) => column.id)
    : [values.status, ...context.columns.map((column) => column.id)];
  return (
    <div className="flex flex-col gap-6">
      <Section>
        <Field label={t("common.name")} error={errors.name}>
          {(id) => (
            <Input
              id={id}
              autoFocus
              maxLength={TASK_NAME_LIMIT}
              value={values.name}
              disabled={context.disabled}
              onChange={(event) => change({ name: event.target.value })}
            />
          )}
        </Field>
        <Field label={t("common.description")} error={errors.description}>
          {(id) => (
            <>
              <Textarea
                id={id}
                rows={5}
                value={values.description}
                disabled={context.disabled}
                onChange={(event) => change({ description: event.target.value })}
              />
              <span className="flex items-center justify-between text-xs text-muted-foreground">
                <DictationButton
                  value={values.description}
                  disabled={context.disabled}
                  onChange={(description) => change({ description: description.slice(0, DESCRIPTION_LIMIT) })}
                />
                <span className="ml-auto">
                  {values.description.length}/{DESCRIPTION_LIMIT}
                </span>
              </span>
            </>
          )}
        </Field>
        <ReviewChecklistField
          collapsible={context.taskId !== null}
          items={values.review_checklist}
          error={errors.review_checklist}
          disabled={context.disabled}
          suggestFor={{ name: values.name, description: values.description }}
          onChange={(review_checklist) => change({ review_checklist })}
        />
        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">{t("taskDetail.tags")}</span>
          <TaskTagPicker
            tags={context.tags}
            selected={values.tag_ids}
            disabled={context.disabled}
            onChange={(tag_ids) => change({ tag_ids })}
            onCreate={context.createTag}
          />
        </div>
      </Section>

      <Section title={t("tasks.planning")}>
        {parents.length > 0 ? (
          <Field label={t("tasks.parentTaskShort")}>
            {(id) => (
              <select
                id={id}
                className={SELECT_CLASS}
                value={values.parent_task_id ?? ""}
                disabled={context.disabled}
                onChange={(event) => change({ parent_task_id: event.target.value || null })}
              >
                <option value="">{t("tasks.noParent")}</option>
                {parents.map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </select>
            )}
          </Field>
        ) : null}
        {pendingAttachments}
        <div className="grid grid-cols-2 gap-3">
          <Field label={t("taskDetail.startDate")} error={errors.start_date}>
            {(id) => (
              <Input
                id={id}
                type="date"
                value={values.start_date}
                disabled={context.disabled}
                onChange={(event) => change({ start_date: event.target.value })}
              />
            )}
          </Field>
          <Field label={t("taskDetail.endDate")} error={errors.end_date}>
            {(id) => (
              <Input
                id={id}
                type="date"
                value={values.end_date}
                disabled={context.disabled}
                onChange={(event) => change({ end_date: event.target.value })}
              />
            )}
          </Field>
        </div>
        {context.agentRunMs > 0 ? (
          <p className="text-xs text-muted-foreground">
            {t("taskDetail.agentTime", { duration: formatElapsed(context.agentRunMs) })}
          </p>
        ) : null}
        <div className="grid grid-cols-2 gap-3">
          <Field label={t("taskDetail.status")} error={errors.status}>
            {(id) => (
              <select
                id={id}
                className={SELECT_CLASS}
                value={values.status}
                disabled={context.disabled || context.statusLocked}
                onChange={(event) => change({ status: event.target.value })}
              >
                {statusKeys.map((key) => (
                  <option key={key} value={key}>
                    {context.columnTitle(key)}
                  </option>
                ))}
              </select>
            )}
          </Field>
          <Field label={t("taskDetail.progress")} error={errors.progress}>
            {(id) => (
              <Input
                id={id}
                type="number"
                min={0}
                max={100}
                value={Number.isFinite(values.progress) ? values.progress : ""}
                disabled={context.disabled}
                onChange={(event) => change({ progress: event.target.valueAsNumber })}
              />
            )}
          </Field>
        </div>
        {context.startBranch ? (
          <Field label={t("workspace.startTask")} error={errors.git_base_branch}>
            {(id) => (
              <TaskStartBranchPicker
                inputId={id}
                context={context.startBranch!}
                value={values.git_base_branch ?? null}
                disabled={context.disabled}
                onPick={(branch) => change({ git_base_branch: branch })}
                onDefault={(branch) => fillDefault({ git_base_branch: branch })}
              />
            )}
          </Field>
        ) : null}
      </Section>

      {context.people.length > 0 || context.agents.length > 0 ? (
        <Section title={t("taskDetail.team")}>
          <AssigneePicker
            people={context.people}
            agents={context.agents}
            personIds={values.assignee_ids}
            agentIds={values.agent_ids}
            disabled={context.disabled}
            onChange={(assignee_ids, agent_ids) => change({ assignee_ids, agent_ids })}
          />
        </Section>
      ) : null}

      <Section title={t("taskDetail.links")}>
        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">{t("taskDetail.color")}</span>
          <div className="flex flex-wrap gap-2" role="radiogroup" aria-label={t("taskDetail.color")}>
            {TASK_COLORS.map((color) => (
              <button
                key={color}
                type="button"
                role="radio"
                aria-checked={values.color === color}
                aria-label={color}
                disabled={context.disabled}
                className={mergeClassNames(
                  "size-7 rounded-full border",
                  values.color === color && "ring-2 ring-foreground ring-offset-2",
                )}
                style={{ backgroundColor: color }}
                onClick={() => change({ color })}
              />
            ))}
          </div>
          <FieldError error={errors.color} />
        </div>
        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">{t("taskDetail.dependencies")}</span>
          <MultiPicker
            testId="dependency-picker"
            label={t("taskDetail.dependencies")}
            options={dependencyChoices}
            search={(query) => dependencyOptions(context.projectTasks, context.taskId, query)}
            selected={values.dependencies}
            disabled={context.disabled}
            placeholder={t("taskDetail.searchTasks")}
            emptyText={t("taskDetail.noTasksFound")}
            onChange={(dependencies) => change({ dependencies })}
          />
          <FieldError error={errors.dependencies} />
        </div>
      </Section>
    </div>
  );
}
