import { useState } from "react";
import { Filter, RotateCcw, Search } from "lucide-react";
import { EMPTY_TASK_FILTERS, hasActiveFilters, type TaskFilters } from "@/features/board";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { Input, Label } from "@/ui/kit/fields";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import { useMediaQuery } from "@/ui/useMediaQuery";
import { MultiSelect } from "../shared/MultiSelect";
import type { DueFilter } from "./myTasksModel";

type Option = { value: string; label: string };

export interface MyTasksFilterBarProps {
  filters: TaskFilters;
  onChange(filters: TaskFilters): void;
  due: DueFilter;
  onDueChange(due: DueFilter): void;
  userId: string | null;
  projectOptions: Option[];
  tagOptions: Option[];
  statusOptions: Option[];
}

const DUE_FILTERS: DueFilter[] = ["all", "today", "overdue", "upcoming"];
const DUE_LABELS: Record<DueFilter, string> = {
  all: "tasks.allDue",
  today: "common.today",
  overdue: "tasks.overdue",
  upcoming: "tasks.upcoming",
};

function advancedCount(filters: TaskFilters, due: DueFilter): number {
  return [filters.assigneeId !== "all", filters.dateFrom !== "", filters.dateTo !== "", due !== "all"].filter(Boolean)
    .length;
}

/** Search, projects, tags and status at hand; assignee, dates and due state behind the advanced button. */
export function MyTasksFilterBar(props: MyTasksFilterBarProps) {
  const t = useTranslate();
  const narrow = useMediaQuery("(max-width: 767px)");
  const [open, setOpen] = useState<"advanced" | "all" | null>(null);
  const { filters, onChange, due } = props;
  const set = (next: Partial<TaskFilters>) => onChange({ ...filters, ...next });
  const advanced = advancedCount(filters, due);
  const active = hasActiveFilters(filters) || due !== "all";

  const quick = (
    <>
      <label className="relative flex items-center">
        <Search className="pointer-events-none absolute left-2 size-4 text-muted-foreground" />
        <Input
          value={filters.text}
          aria-label={t("tasks.searchAria")}
          placeholder={t("tasks.searchPlaceholder")}
          className="h-8 w-64 pl-8"
          onChange={(event) => set({ text: event.target.value })}
        />
      </label>
      <MultiSelect
        label={t("tasks.tagsFilter")}
        options={props.tagOptions}
        selected={filters.tagIds}
        onChange={(tagIds) => set({ tagIds })}
      />
      <MultiSelect
        label={t("tasks.projectsFilter")}
        options={props.projectOptions}
        selected={filters.projectIds}
        onChange={(projectIds) => set({ projectIds })}
      />
      <OptionSelect
        className="h-8 w-44"
        aria-label={t("tasks.statusFilter")}
        value={filters.status}
        onValueChange={(status) => set({ status })}
        options={[{ value: "all", label: t("tasks.allStatuses") }, ...props.statusOptions]}
      />
    </>
  );
  const advancedFields = (
    <div className="grid gap-3">
      <Label className="grid gap-1">
        {t("tasks.assigneeFilter")}
        <OptionSelect
          value={filters.assigneeId === props.userId ? "me" : "all"}
          onValueChange={(value) => set({ assigneeId: value === "me" && props.userId ? props.userId : "all" })}
          options={[
            { value: "all", label: t("tasks.anyAssignee") },
            { value: "me", label: t("tasks.assignedToMe") },
          ]}
        />
      </Label>
      <Label className="grid gap-1">
        {t("tasks.dateFrom")}
        <Input type="date" value={filters.dateFrom} onChange={(event) => set({ dateFrom: event.target.value })} />
      </Label>
      <Label className="grid gap-1">
        {t("tasks.dateTo")}
        <Input type="date" value={filters.dateTo} onChange={(event) => set({ dateTo: event.target.value })} />
      </Label>
      <Label className="grid gap-1">
        {t("tasks.dueFilter")}
        <OptionSelect
          value={due}
          onValueChange={(value) => props.onDueChange(value as DueFilter)}
          options={DUE_FILTERS.map((value) => ({ value, label: t(DUE_LABELS[value]) }))}
        />
      </Label>
    </div>
  );
  const reset = (
    <Button
      size="sm"
      variant="ghost"
      disabled={!active}
      onClick={() => {
        onChange(EMPTY_TASK_FILTERS);
        props.onDueChange("all");
      }}
    >
      <RotateCcw className="size-3.5" aria-hidden />
      {t("tasks.resetFilters")}
    </Button>
  );

  return (
    <search className="flex flex-wrap items-center gap-2">
      {narrow ? (
        <Button size="sm" variant="outline" onClick={() => setOpen("all")}>
          <Filter className="size-3.5" aria-hidden />
          {t("common.filters")}
          {active ? (
            <span className="rounded-full bg-primary/15 px-1.5 text-primary">
              {advanced + (hasActiveFilters(filters) ? 1 : 0)}
            </span>
          ) : null}
        </Button>
      ) : (
        <>
          {quick}
          <Button size="sm" variant="outline" onClick={() => setOpen("advanced")}>
            <Filter className="size-3.5" aria-hidden />
            {t("tasks.advancedFilters")}
            {advanced ? <span className="rounded-full bg-primary/15 px-1.5 text-primary">{advanced}</span> : null}
          </Button>
        </>
      )}
      {reset}
      <Dialog open={open !== null} onOpenChange={(next) => (next ? undefined : setOpen(null))}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t(open === "all" ? "common.filters" : "tasks.advancedFilters")}</DialogTitle>
          </DialogHeader>
          <DialogBody className="grid gap-3">
            {open === "all" ? <div className="flex flex-wrap gap-2">{quick}</div> : null}
            {advancedFields}
          </DialogBody>
        </DialogContent>
      </Dialog>
    </search>
  );
}
