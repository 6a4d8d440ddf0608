// Pieces the space, room and team editors share: the editor form with its
// tabs, the team pickers and the summary of the chosen teams.
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Input, Label, TabStrip, Textarea } from "@/ui/kit";
import type { OfficeTeam } from "../runtime/officeTypes";

export const EDITOR_FORM_ID = "office-management-editor";

export type SubmitState = { label: string; disabled: boolean } | null;

export function EditorForm<T extends string>({
  tabs,
  onSubmit,
  submit,
  onSubmitState,
  problem,
  children,
}: {
  tabs: readonly T[];
  onSubmit: () => void;
  submit: SubmitState;
  onSubmitState: (state: SubmitState) => void;
  problem: string | null;
  children: (tab: T) => ReactNode;
}) {
  const t = useTranslate();
  const [tab, setTab] = useState<T>(tabs[0]);
  const label = submit?.label;
  const disabled = submit?.disabled;
  useEffect(() => {
    onSubmitState(label === undefined ? null : { label, disabled: !!disabled });
    return () => onSubmitState(null);
  }, [label, disabled, onSubmitState]);
  const send = (event: FormEvent) => {
    event.preventDefault();
    if (!disabled) onSubmit();
  };
  return (
    <form id={EDITOR_FORM_ID} onSubmit={send} className="space-y-4">
      <TabStrip
        tabs={tabs}
        active={tabs.includes(tab) ? tab : tabs[0]}
        label={(name) => t(`management.tab_${name}`)}
        onChange={setTab}
      />
      <div role="tabpanel" className="space-y-4">
        {children(tabs.includes(tab) ? tab : tabs[0])}
      </div>
      {problem ? (
        <p role="status" className="text-sm text-amber-700">
          {t(problem)}
        </p>
      ) : null}
    </form>
  );
}

export function NameAndDescription({
  subject,
  name,
  description,
  maxDescription,
  disabled,
  onChange,
}: {
  subject: "space" | "room" | "team";
  name: string;
  description: string;
  maxDescription: number;
  disabled: boolean;
  onChange: (change: { name?: string; description?: string }) => void;
}) {
  const t = useTranslate();
  return (
    <>
      <div className="space-y-1">
        <Label htmlFor={`office-${subject}-name`}>{t(`management.name_${subject}`)}</Label>
        <Input
          id={`office-${subject}-name`}
          required
          maxLength={80}
          value={name}
          disabled={disabled}
          onChange={(event) => onChange({ name: event.target.value })}
        />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`office-${subject}-description`}>{t("management.descriptionField")}</Label>
        <Textarea
          id={`office-${subject}-description`}
          rows={3}
          maxLength={maxDescription}
          value={description}
          disabled={disabled}
          onChange={(event) => onChange({ description: event.target.value })}
        />
      </div>
    </>
  );
}

export function TeamPicker({
  legend,
  teams,
  chosen,
  disabled,
  onChange,
}: {
  legend: string;
  teams: readonly OfficeTeam[];
  chosen: readonly string[];
  disabled: boolean;
  onChange: (ids: string[]) => void;
}) {
  const t = useTranslate();
  return (
    <fieldset className="space-y-1" disabled={disabled}>
      <legend className="text-sm font-medium">{legend}</legend>
      {teams.length === 0 ? <p className="text-xs text-muted-foreground">{t("officeAccess.noTeams")}</p> : null}
      {teams.map((team) => (
        <label key={team.id} className="flex items-center gap-2 text-sm">
          <input
            type="checkbox"
            checked={chosen.includes(team.id)}
            onChange={(event) =>
              onChange(event.target.checked ? [...chosen, team.id] : chosen.filter((id) => id !== team.id))
            }
          />
          {team.name}
        </label>
      ))}
    </fieldset>
  );
}

/** The chosen teams as a table, one column per relation. */
export function AccessSummary({
  teams,
  columns,
}: {
  teams: readonly OfficeTeam[];
  columns: Array<{ label: string; ids: readonly string[] }>;
}) {
  const t = useTranslate();
  const shown = teams.filter((team) => columns.some((column) => column.ids.includes(team.id)));
  if (shown.length === 0) return <p className="text-xs text-muted-foreground">{t("officeAccess.noTeamsSelected")}</p>;
  return (
    <table className="w-full text-left text-xs">
      <thead>
        <tr>
          <th>{t("officeAccess.team")}</th>
          {columns.map((column) => (
            <th key={column.label}>{column.label}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {shown.map((team) => (
          <tr key={team.id}>
            <td>{team.name}</td>
            {columns.map((column) => (
              <td key={column.label}>{t(column.ids.includes(team.id) ? "common.yes" : "common.no")}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/** The access mode of a space or room as a pair of radio buttons. */
export function AccessModeChoice<T extends string>({
  legend,
  name,
  modes,
  value,
  disabled,
  onChange,
}: {
  legend: string;
  name: string;
  modes: ReadonlyArray<{ value: T; label: string }>;
  value: T;
  disabled: boolean;
  onChange: (mode: T) => void;
}) {
  return (
    <fieldset className="space-y-1" disabled={disabled}>
      <legend className="text-sm font-medium">{legend}</legend>
      {modes.map((mode) => (
        <label key={mode.value} className="flex items-center gap-2 text-sm">
          <input type="radio" name={name} checked={value === mode.value} onChange={() => onChange(mode.value)} />
          {mode.label}
        </label>
      ))}
    </fieldset>
  );
}
