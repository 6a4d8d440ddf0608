// A personal widget of the front office: a sticky note, a pomodoro timer, who
// is present, or a list of the tasks the widget keeps.
import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  advancePomodoro,
  DEFAULT_POMODORO,
  formatClock,
  pausePomodoro,
  secondsLeft,
  startPomodoro,
  type PomodoroState,
} from "../model/pomodoro";
import {
  MAX_LABEL,
  MAX_NOTE,
  nextColumn,
  nextNoteColour,
  NOTE_COLOURS,
  TASK_COLUMNS,
  WIDGET_LABELS,
  type WidgetItem,
  type WidgetTask,
} from "../model/widgets";

export type PresentPerson = { id: string; name: string; kind: "human" | "agent" };

type Props = {
  widget: WidgetItem;
  editing: boolean;
  present: readonly PresentPerson[];
  update: (patch: Partial<WidgetItem>) => void;
};

const PHASE_LABELS = {
  focus: "users.officePomodoroFocus",
  "short-break": "users.officePomodoroShortBreak",
  "long-break": "users.officePomodoroLongBreak",
} as const;

function Pomodoro({ widget, update }: Pick<Props, "widget" | "update">) {
  const t = useTranslate();
  const timer: PomodoroState = widget.timer ?? DEFAULT_POMODORO;
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (timer.endsAt === null) return;
    const tick = () => setNow(Date.now());
    const interval = setInterval(tick, 1000);
    window.addEventListener("focus", tick);
    return () => {
      clearInterval(interval);
      window.removeEventListener("focus", tick);
    };
  }, [timer.endsAt]);
  const advanced = advancePomodoro(timer, now);
  useEffect(() => {
    if (advanced !== timer) update({ timer: advanced });
  }, [advanced, timer, update]);
  const running = advanced.endsAt !== null;
  return (
    <div className="flex flex-col items-center gap-1">
      <p className="font-mono text-2xl" data-testid="pomodoro-clock">
        {formatClock(secondsLeft(advanced, now))}
      </p>
      <p className="text-xs">{t(PHASE_LABELS[advanced.phase])}</p>
      <div className="flex gap-1">
        <button
          type="button"
          className="rounded border px-2 text-xs"
          onClick={() =>
            update({ timer: running ? pausePomodoro(advanced, Date.now()) : startPomodoro(advanced, Date.now()) })
          }
        >
          {running ? t("frontOffice.pauseTimer") : t("frontOffice.startTimer")}
        </button>
        <button
          type="button"
          className="rounded border px-2 text-xs"
          onClick={() => update({ timer: DEFAULT_POMODORO })}
        >
          {t("frontOffice.resetTimer")}
        </button>
      </div>
    </div>
  );
}

const PRESENCE_FILTERS = ["both", "agents", "people"] as const;

function Presence({ widget, present, update }: Omit<Props, "editing">) {
  const t = useTranslate();
  const filter = widget.presenceFilter ?? "both";
  const shown = present.filter((person) =>
    filter === "both" ? true : filter === "agents" ? person.kind === "agent" : person.kind === "human",
  );
  const next = PRESENCE_FILTERS[(PRESENCE_FILTERS.indexOf(filter) + 1) % PRESENCE_FILTERS.length];
  const emptyKey = {
    both: "frontOffice.nobodyPresent",
    agents: "frontOffice.noAgentPresent",
    people: "frontOffice.noPersonPresent",
  }[filter];
  return (
    <div>
      <button
        type="button"
        className="mb-1 rounded border px-2 text-xs"
        aria-label={t("frontOffice.presenceFilter")}
        onClick={() => update({ presenceFilter: next })}
      >
        {t(`frontOffice.presence.${filter}`)}
      </button>
      {shown.length === 0 ? (
        <p className="text-xs text-slate-500">{t(emptyKey)}</p>
      ) : (
        <ul className="flex flex-wrap gap-1">
          {shown.map((person) => (
            <li
              key={person.id}
              title={person.name}
              className={`flex h-7 w-7 items-center justify-center bg-slate-600 text-[11px] text-white ${person.kind === "agent" ? "rounded-md" : "rounded-full"}`}
            >
              {person.name.slice(0, 1).toUpperCase()}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Tasks({ widget, update }: Pick<Props, "widget" | "update">) {
  const t = useTranslate();
  const tasks = widget.tasks ?? [];
  const setTasks = (next: WidgetTask[]) => update({ tasks: next });
  const moveTo = (task: WidgetTask, column: WidgetTask["column"]) =>
    setTasks(tasks.map((entry) => (entry.id === task.id ? { ...entry, column } : entry)));
  const columnLabel = (column: WidgetTask["column"]) => t(TASK_COLUMNS.find((entry) => entry.id === column)!.label);
  if (widget.type === "mini-kanban")
    return (
      <div className="grid grid-cols-3 gap-1" aria-label={t("frontOffice.prototypeBoard")}>
        {TASK_COLUMNS.map((column) => {
          const inColumn = tasks.filter((task) => task.column === column.id);
          return (
            <section key={column.id} className="rounded p-1" style={{ background: column.colour }}>
              <h4 className="text-[11px] font-semibold">
                {t(column.label)} {inColumn.length}
              </h4>
              {inColumn.map((task) => (
                <p key={task.id} className="text-[11px]">
                  {task.title}
                  {task.column !== "done" ? (
                    <button
                      type="button"
                      className="ml-1 underline"
                      aria-label={t("frontOffice.moveTask", {
                        task: task.title,
                        column: columnLabel(nextColumn(task.column)),
                      })}
                      onClick={() => moveTo(task, nextColumn(task.column))}
                    >
                      →
                    </button>
                  ) : null}
                </p>
              ))}
            </section>
          );
        })}
      </div>
    );
  const listed = widget.type === "task-radar" ? tasks : tasks.filter((task) => task.column !== "done");
  if (listed.length === 0)
    return (
      <p className="text-xs text-slate-500">
        {widget.type === "upcoming-deadlines" ? t("frontOffice.noDeadlines") : t("frontOffice.noTasks")}
      </p>
    );
  return (
    <ul className="text-xs">
      {listed.map((task) => (
        <li key={task.id} className="flex items-center gap-1">
          <input
            type="checkbox"
            aria-label={t("frontOffice.completeTask", { task: task.title })}
            checked={task.column === "done"}
            onChange={(event) => moveTo(task, event.target.checked ? "done" : "queue")}
          />
          <span>{task.title}</span>
          {widget.type === "task-radar" ? <span className="text-slate-500">· {columnLabel(task.column)}</span> : null}
        </li>
      ))}
    </ul>
  );
}

export function WidgetCard({ widget, editing, present, update }: Props) {
  const t = useTranslate();
  const title = widget.label?.trim() || t(WIDGET_LABELS[widget.type]);
  const colour = widget.noteColor ?? "sand";
  return (
    <div
      className="flex h-full flex-col gap-1 rounded-xl p-2 text-slate-800 shadow"
      style={{ background: widget.type === "sticky-note" ? NOTE_COLOURS[colour] : "#ffffff" }}
      data-testid="front-office-widget"
      data-widget-type={widget.type}
    >
      {editing ? (
        <input
          className="rounded border px-1 text-sm"
          aria-label={t("frontOffice.widgetTitle")}
          maxLength={MAX_LABEL}
          value={widget.label ?? ""}
          placeholder={t(WIDGET_LABELS[widget.type])}
          onChange={(event) => update({ label: event.target.value.slice(0, MAX_LABEL) })}
        />
      ) : (
        <h3 className="text-sm font-semibold">{title}</h3>
      )}
      {widget.type === "sticky-note" ? (
        <>
          <button
            type="button"
            className="self-end rounded border px-1 text-[11px]"
            aria-label={t("users.officeNoteChangeColor")}
            onClick={() => update({ noteColor: nextNoteColour(colour) })}
          >
            ●
          </button>
          <textarea
            className="flex-1 resize-none bg-transparent text-sm"
            aria-label={title}
            placeholder={t("users.officeNotePlaceholder")}
            maxLength={MAX_NOTE}
            value={widget.content ?? ""}
            onChange={(event) => update({ content: event.target.value.slice(0, MAX_NOTE) })}
          />
        </>
      ) : widget.type === "pomodoro" ? (
        <Pomodoro widget={widget} update={update} />
      ) : widget.type === "presence" ? (
        <Presence widget={widget} present={present} update={update} />
      ) : (
        <Tasks widget={widget} update={update} />
      )}
    </div>
  );
}
