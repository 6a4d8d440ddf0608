// Small pieces the planning pages' task cards share: the status badge, the progress bar and the avatars.
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import { columnColorOf, columnTitle, useAccountColumns } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import type { ListedPerson } from "./taskPeopleApi";

export function StatusBadge({ status }: { status: string }) {
  const t = useTranslate();
  const { defs } = useAccountColumns();
  const title = columnTitle(status, defs);
  const color = columnColorOf(status, defs);
  return (
    <span
      className="inline-flex items-center gap-1 rounded-full border border-border px-2 py-0.5 text-xs"
      data-testid="status-badge"
    >
      <span className="size-2 rounded-full" style={{ backgroundColor: color }} aria-hidden />
      {"titleKey" in title ? t(title.titleKey) : title.title}
    </span>
  );
}

export function ProgressBar({ value, label }: { value: number; label?: string }) {
  const clamped = Number.isFinite(value) ? Math.min(100, Math.max(0, Math.round(value))) : 0;
  return (
    <div className="flex items-center gap-2">
      <div
        className="h-1.5 flex-1 overflow-hidden rounded-full bg-muted"
        role="progressbar"
        aria-valuenow={clamped}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-label={label}
      >
        <div className="h-full rounded-full bg-primary" style={{ width: `${clamped}%` }} />
      </div>
      <span className="w-9 text-right text-xs tabular-nums text-muted-foreground">{clamped}%</span>
    </div>
  );
}

export function PersonAvatar({ person, className = "size-6" }: { person: ListedPerson; className?: string }) {
  return person.kind === "agent" ? (
    <AgentAvatarImage avatar={person.avatar} name={person.name} className={className} />
  ) : (
    <UserAvatarImage avatar={person.avatar} name={person.name} className={className} />
  );
}

/** Up to `limit` avatars and a "+N" marker naming the others in its tooltip. */
export function PeopleAvatars({ people, limit = 5 }: { people: readonly ListedPerson[]; limit?: number }) {
  if (people.length === 0) return null;
  const shown = people.slice(0, limit);
  const rest = people.slice(limit);
  return (
    <div className="flex items-center -space-x-1.5" data-testid="people-avatars">
      {shown.map((person) => (
        <SimpleTooltip key={`${person.kind}:${person.id}`} content={person.name || person.email || ""}>
          <span className="rounded-full ring-2 ring-card">
            <PersonAvatar person={person} />
          </span>
        </SimpleTooltip>
      ))}
      {rest.length ? (
        <SimpleTooltip content={rest.map((person) => person.name || person.email).join(", ")}>
          <span className="grid size-6 place-items-center rounded-full bg-muted text-[10px] font-medium ring-2 ring-card">
            +{rest.length}
          </span>
        </SimpleTooltip>
      ) : null}
    </div>
  );
}

/** A YYYY-MM-DD day as a local date, or null when it names no day. */
export function dayDate(day: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(day);
  return match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : null;
}

/** A YYYY-MM-DD day as two-digit day, short month and year in the UI language. */
export function shortDay(day: string, locale: string): string {
  const date = dayDate(day);
  return date ? new Intl.DateTimeFormat(locale, { day: "2-digit", month: "short", year: "numeric" }).format(date) : day;
}
