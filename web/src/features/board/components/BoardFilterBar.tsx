import { useEffect, useState } from "react";
import { Search } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Input } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { TagOption, TaskFilters } from "../model/filters";

export interface BoardFilterBarProps {
  filters: TaskFilters;
  onChange(filters: TaskFilters): void;
  userId: string | null;
  tagOptions: TagOption[];
  projectOptions: { value: string; label: string }[] | null;
  overdueOnly: boolean | null;
  onOverdueOnly(value: boolean): void;
}

function Toggle({
  pressed,
  label,
  onClick,
  disabled,
}: {
  pressed: boolean;
  label: string;
  onClick(): void;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      disabled={disabled}
      onClick={onClick}
      className={mergeClassNames(
        "h-8 rounded-md border px-2 text-xs disabled:opacity-50",
        pressed ? "border-primary bg-primary/10 text-primary" : "hover:bg-accent",
      )}
    >
      {label}
    </button>
  );
}

/** The filters of a board: text or #number, only mine, only today, overdue only, projects and tags. */
export function BoardFilterBar(props: BoardFilterBarProps) {
  const t = useTranslate();
  const { filters, onChange } = props;
  const [text, setText] = useState(filters.text);
  useEffect(() => setText(filters.text), [filters.text]);
  const mine = props.userId !== null && filters.assigneeId === props.userId;
  return (
    <search className="flex flex-wrap items-center gap-2">
      <label className="relative flex items-center">
        <Search className="pointer-events-none absolute left-2 size-4 text-muted-foreground" />
        <Input
          value={text}
          aria-label={t("tasks.searchAria")}
          placeholder={t("tasks.searchPlaceholder")}
          className="h-8 w-64 pl-8"
          onChange={(event) => {
            setText(event.target.value);
            onChange({ ...filters, text: event.target.value });
          }}
        />
      </label>
      <Toggle
        pressed={mine}
        disabled={!props.userId}
        label={t("tasks.onlyAssignedToMe")}
        onClick={() => onChange({ ...filters, assigneeId: mine || !props.userId ? "all" : props.userId })}
      />
      <Toggle
        pressed={filters.todayOnly}
        label={t("tasks.onlyToday")}
        onClick={() => onChange({ ...filters, todayOnly: !filters.todayOnly })}
      />
      {props.overdueOnly !== null ? (
        <Toggle
          pressed={props.overdueOnly}
          label={t("kanban.overdueOnly")}
          onClick={() => props.onOverdueOnly(!props.overdueOnly)}
        />
      ) : null}
      {props.projectOptions ? (
        <IdSelect
          label={t("tasks.allProjects")}
          allLabel={t("tasks.allProjects")}
          emptyLabel={t("tasks.noProject")}
          options={props.projectOptions}
          value={filters.projectIds}
          onChange={(projectIds) => onChange({ ...filters, projectIds })}
        />
      ) : null}
      <IdSelect
        label={t("tasks.filterByTag")}
        allLabel={t("tasks.allTags")}
        emptyLabel={t("tasks.noTag")}
        options={props.tagOptions}
        value={filters.tagIds}
        onChange={(tagIds) => onChange({ ...filters, tagIds })}
      />
    </search>
  );
}

/** One id of a list, or all of them. */
function IdSelect(props: {
  label: string;
  allLabel: string;
  emptyLabel: string;
  options: { value: string; label: string }[];
  value: string[];
  onChange(ids: string[]): void;
}) {
  return (
    <select
      aria-label={props.label}
      className="h-8 rounded-md border bg-card px-2 text-xs"
      value={props.value[0] ?? ""}
      onChange={(event) => props.onChange(event.target.value ? [event.target.value] : [])}
    >
      <option value="">{props.allLabel}</option>
      {props.options.length === 0 ? <option disabled>{props.emptyLabel}</option> : null}
      {props.options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
