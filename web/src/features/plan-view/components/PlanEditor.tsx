import { useState, type ReactNode } from "react";
import {
  addLink,
  addPhase,
  addTask,
  analysisCriteria,
  canLinkCriterion,
  canRemovePhase,
  canRemoveTask,
  linesOf,
  removeLink,
  removePhase,
  removeTask,
  updateLink,
  updatePhase,
  updatePlan,
  updateTask,
  type EditableLink,
  type EditablePhase,
  type EditablePlan,
  type EditableTask,
} from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Input, Textarea } from "@/ui/kit";

type Change = (next: EditablePlan) => void;

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block space-y-1 text-sm">
      <span className="font-medium">{label}</span>
      {children}
    </label>
  );
}

/** A list edited one item per line; the typed text stays as typed, the list drops empty lines. */
function LinesField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string[];
  onChange: (lines: string[]) => void;
}) {
  const [text, setText] = useState(value.join("\n"));
  return (
    <Field label={label}>
      <Textarea
        rows={Math.max(2, value.length + 1)}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          onChange(linesOf(event.target.value));
        }}
      />
    </Field>
  );
}

function DateFields({
  startLabel,
  endLabel,
  item,
  onChange,
}: {
  startLabel: string;
  endLabel: string;
  item: { startDate: string; endDate: string };
  onChange: (patch: { startDate?: string; endDate?: string }) => void;
}) {
  return (
    <div className="grid grid-cols-2 gap-2">
      <Field label={startLabel}>
        <Input type="date" value={item.startDate} onChange={(event) => onChange({ startDate: event.target.value })} />
      </Field>
      <Field label={endLabel}>
        <Input type="date" value={item.endDate} onChange={(event) => onChange({ endDate: event.target.value })} />
      </Field>
    </div>
  );
}

function LinkRow({
  link,
  index,
  plan,
  onChange,
}: {
  link: EditableLink;
  index: number;
  plan: EditablePlan;
  onChange: Change;
}) {
  const t = useTranslate();
  return (
    <li className="flex flex-wrap items-center gap-2 text-xs">
      <span>
        {link.requirement_id} · {link.acceptance_criteria_id}
      </span>
      <select
        aria-label={t("projectPlan.relationship")}
        value={link.relationship_type}
        onChange={(event) =>
          onChange(
            updateLink(plan, index, { relationship_type: event.target.value as EditableLink["relationship_type"] }),
          )
        }
      >
        {(["implements", "validates", "documents", "depends_on"] as const).map((type) => (
          <option key={type} value={type}>
            {t(`projectPlan.relationship_${type}`)}
          </option>
        ))}
      </select>
      <select
        aria-label={t("projectPlan.coverage")}
        value={link.coverage}
        onChange={(event) =>
          onChange(updateLink(plan, index, { coverage: event.target.value as EditableLink["coverage"] }))
        }
      >
        {(["complete", "partial"] as const).map((coverage) => (
          <option key={coverage} value={coverage}>
            {t(`projectPlan.coverage_${coverage}`)}
          </option>
        ))}
      </select>
      <Button size="sm" variant="link" onClick={() => onChange(removeLink(plan, index))}>
        {t("projectPlan.removeLink")}
      </Button>
    </li>
  );
}

function TaskLinks({ plan, task, onChange }: { plan: EditablePlan; task: EditableTask; onChange: Change }) {
  const t = useTranslate();
  const criteria = analysisCriteria(plan);
  return (
    <div className="space-y-1">
      <ul className="space-y-1">
        {plan.traceability.map((link, index) =>
          link.task_id === task.key ? (
            <LinkRow key={index} link={link} index={index} plan={plan} onChange={onChange} />
          ) : null,
        )}
      </ul>
      <select
        aria-label={t("projectPlan.linkCriterion")}
        value=""
        onChange={(event) => {
          const criterion = criteria[Number(event.target.value)];
          if (criterion) onChange(addLink(plan, task.key, criterion));
        }}
      >
        <option value="">{t("projectPlan.linkCriterion")}</option>
        {criteria.map((criterion, index) => (
          <option key={index} value={index} disabled={!canLinkCriterion(plan, task.key, criterion)}>
            {criterion.requirementId} · {criterion.text}
          </option>
        ))}
      </select>
    </div>
  );
}

function TaskEditor({
  plan,
  task,
  locked,
  onChange,
}: {
  plan: EditablePlan;
  task: EditableTask;
  locked: boolean;
  onChange: Change;
}) {
  const t = useTranslate();
  if (locked) {
    return (
      <li className="rounded border p-2 text-sm" data-testid={`plan-edit-task-${task.key}`}>
        <p className="font-medium">{task.title}</p>
        <p className="text-xs text-muted-foreground">{t("projectPlan.lockedTask")}</p>
      </li>
    );
  }
  const patch = (fields: Partial<EditableTask>) => onChange(updateTask(plan, task.key, fields));
  const others = plan.phases.flatMap((phase) => phase.tasks).filter((other) => other.key !== task.key);
  return (
    <li className="space-y-2 rounded border p-2" data-testid={`plan-edit-task-${task.key}`}>
      <Field label={t("projectPlan.field_title")}>
        <Input maxLength={200} value={task.title} onChange={(event) => patch({ title: event.target.value })} />
      </Field>
      <Field label={t("projectPlan.field_description")}>
        <Textarea
          maxLength={2000}
          value={task.description}
          onChange={(event) => patch({ description: event.target.value })}
        />
      </Field>
      <LinesField label={t("projectPlan.field_inputs")} value={task.inputs} onChange={(inputs) => patch({ inputs })} />
      <LinesField
        label={t("projectPlan.field_deliverables")}
        value={task.deliverables}
        onChange={(deliverables) => patch({ deliverables })}
      />
      <LinesField
        label={t("projectPlan.field_acceptanceCriteria")}
        value={task.acceptanceCriteria}
        onChange={(acceptanceCriteria) => patch({ acceptanceCriteria })}
      />
      <DateFields
        startLabel={t("projectPlan.field_startDate")}
        endLabel={t("projectPlan.field_endDate")}
        item={task}
        onChange={patch}
      />
      {others.length ? (
        <fieldset className="space-y-1 text-sm">
          <legend className="font-medium">{t("projectPlan.field_dependsOnKeys")}</legend>
          {others.map((other) => (
            <label key={other.key} className="flex items-center gap-2">
              <input
                type="checkbox"
                checked={task.dependsOnKeys.includes(other.key)}
                onChange={(event) =>
                  patch({
                    dependsOnKeys: event.target.checked
                      ? [...task.dependsOnKeys, other.key]
                      : task.dependsOnKeys.filter((key) => key !== other.key),
                  })
                }
              />
              {other.title}
            </label>
          ))}
        </fieldset>
      ) : null}
      <TaskLinks plan={plan} task={task} onChange={onChange} />
      {canRemoveTask(plan, task.key) ? (
        <Button size="sm" variant="outline" onClick={() => onChange(removeTask(plan, task.key))}>
          {t("projectPlan.removeTask")}
        </Button>
      ) : null}
    </li>
  );
}

function PhaseEditor({
  plan,
  phase,
  verified,
  lockedKeys,
  onChange,
}: {
  plan: EditablePlan;
  phase: EditablePhase;
  verified: boolean;
  lockedKeys: ReadonlySet<string>;
  onChange: Change;
}) {
  const t = useTranslate();
  if (verified) {
    return (
      <section className="rounded-md border p-3 text-sm" data-testid={`plan-edit-phase-${phase.key}`}>
        <p className="font-medium">{phase.title}</p>
        <p className="text-xs text-muted-foreground">{t("projectPlan.verifiedPhaseLocked")}</p>
      </section>
    );
  }
  const patch = (fields: Partial<EditablePhase>) => onChange(updatePhase(plan, phase.key, fields));
  const milestones = plan.mode === "milestones";
  return (
    <section className="space-y-2 rounded-md border p-3" data-testid={`plan-edit-phase-${phase.key}`}>
      <Field label={t("projectPlan.field_title")}>
        <Input maxLength={200} value={phase.title} onChange={(event) => patch({ title: event.target.value })} />
      </Field>
      <Field label={t("projectPlan.field_goal")}>
        <Textarea maxLength={2000} value={phase.goal} onChange={(event) => patch({ goal: event.target.value })} />
      </Field>
      <DateFields
        startLabel={t("projectPlan.field_startDate")}
        endLabel={t(milestones ? "projectPlan.targetDate" : "projectPlan.field_endDate")}
        item={phase}
        onChange={patch}
      />
      <LinesField
        label={t("projectPlan.field_acceptanceCriteria")}
        value={phase.acceptanceCriteria}
        onChange={(acceptanceCriteria) => patch({ acceptanceCriteria })}
      />
      <ul className="space-y-2">
        {phase.tasks.map((task) => (
          <TaskEditor key={task.key} plan={plan} task={task} locked={lockedKeys.has(task.key)} onChange={onChange} />
        ))}
      </ul>
      <div className="flex gap-2">
        <Button size="sm" variant="outline" onClick={() => onChange(addTask(plan, phase.key))}>
          {t("projectPlan.addTask")}
        </Button>
        {canRemovePhase(plan, phase.key) ? (
          <Button size="sm" variant="outline" onClick={() => onChange(removePhase(plan, phase.key))}>
            {t("projectPlan.removePhase")}
          </Button>
        ) : null}
      </div>
    </section>
  );
}

/** The plan document as a form: what the new version changes, with started tasks and verified phases read-only. */
export function PlanEditor({
  plan,
  lockedKeys,
  verifiedPhaseKeys,
  onChange,
}: {
  plan: EditablePlan;
  lockedKeys: ReadonlySet<string>;
  verifiedPhaseKeys: ReadonlySet<string>;
  onChange: Change;
}) {
  const t = useTranslate();
  return (
    <div className="space-y-3" data-testid="plan-editor">
      <Field label={t("projectPlan.field_objective")}>
        <Textarea
          maxLength={2000}
          value={plan.objective}
          onChange={(event) => onChange(updatePlan(plan, { objective: event.target.value }))}
        />
      </Field>
      <div className="grid grid-cols-2 gap-2">
        <Field label={t("projectPlan.field_mode")}>
          <select
            className="w-full rounded border p-1"
            value={plan.mode}
            onChange={(event) => onChange(updatePlan(plan, { mode: event.target.value as EditablePlan["mode"] }))}
          >
            <option value="sprints">{t("projectPlan.mode_sprints")}</option>
            <option value="milestones">{t("projectPlan.mode_milestones")}</option>
          </select>
        </Field>
        <Field label={t("projectPlan.field_deadline")}>
          <Input
            type="date"
            min={plan.phases[0]?.startDate}
            value={plan.deadline ?? ""}
            onChange={(event) => onChange(updatePlan(plan, { deadline: event.target.value || undefined }))}
          />
        </Field>
      </div>
      <LinesField
        label={t("projectPlan.field_assumptions")}
        value={plan.assumptions}
        onChange={(assumptions) => onChange(updatePlan(plan, { assumptions }))}
      />
      {plan.phases.map((phase) => (
        <PhaseEditor
          key={phase.key}
          plan={plan}
          phase={phase}
          verified={verifiedPhaseKeys.has(phase.key)}
          lockedKeys={lockedKeys}
          onChange={onChange}
        />
      ))}
      <Button size="sm" variant="outline" onClick={() => onChange(addPhase(plan))}>
        {t("projectPlan.addPhase")}
      </Button>
    </div>
  );
}
