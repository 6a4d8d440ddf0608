import { CheckSquare, Search } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useLocation, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { UserAvatarImage } from "@/features/avatars";
import { bringTearOffBoardForward } from "@/features/board";
import { isPersonStatus, STATUS_DOT, useAppPresence, type PersonStatus } from "@/features/presence";
import { ProjectMark } from "@/features/projects";
import { useProjects } from "@/features/projects-store";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { isSameRoom, matchingProjects, searchOptions, withPresence, type SearchOption } from "../model/searchOptions";
import { usePersonCheck } from "../model/usePersonCheck";
import { useListPlacement } from "../model/useListPlacement";
import { useSearchResults } from "../model/useSearchResults";
import { PersonActions } from "./PersonActions";

export const SEARCH_PROJECT_EVENT = "plinthwick:search-project";

/** The header's search: projects, a task by its number and the people of the office. */
export function GlobalSearch({
  activeProjectId,
  recentProjectIds,
}: {
  activeProjectId: string | null;
  recentProjectIds: readonly string[];
}) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const { currentAccount, user } = useAuth();
  const { projects, loading: projectsLoading } = useProjects();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const placement = useListPlacement(field, open);
  const listId = useId();
  const accountId = currentAccount?.id ?? null;
  const projectIds = useMemo(() => projects.map((project) => project.id), [projects]);
  const results = useSearchResults({ query, open, accountId, projectIds });
  const present = useAppPresence();
  const person = usePersonCheck({ accountId, userId: user?.id ?? null, pathname, present });
  // Until the call rooms and the office seat people, the user's room is the one they announce.
  const currentRoomId = (user && present.get(user.id)?.roomId) ?? null;
  const activeId = activeProjectId ?? new URLSearchParams(search).get("project");
  const activeProject = projects.find((project) => project.id === activeId) ?? null;

  const options = useMemo(() => {
    const projectNames = new Map(projects.map((project) => [project.id, project.name]));
    return searchOptions({
      tasks: results.tasks,
      projects: results.isTaskQuery ? [] : matchingProjects(projects, query, recentProjectIds),
      people: results.people.map((row) => withPresence(row, present)),
      projectNames,
      userId: user?.id ?? null,
    });
  }, [projects, results.tasks, results.people, results.isTaskQuery, query, recentProjectIds, user?.id, present]);
  const loading = projectsLoading || results.loading || person.checking;

  const close = () => {
    setOpen(false);
    setQuery("");
  };
  useEffect(close, [pathname]);
  useEffect(() => setHighlight(0), [query, open]);
  useEffect(() => {
    const openEmpty = () => {
      setQuery("");
      setOpen(true);
      field.current?.focus();
    };
    const pressOutside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) close();
    };
    window.addEventListener(SEARCH_PROJECT_EVENT, openEmpty);
    document.addEventListener("pointerdown", pressOutside);
    return () => {
      window.removeEventListener(SEARCH_PROJECT_EVENT, openEmpty);
      document.removeEventListener("pointerdown", pressOutside);
    };
  }, []);
  useEffect(() => {
    if (open) document.getElementById(`${listId}-${highlight}`)?.scrollIntoView({ block: "nearest" });
  }, [open, highlight, listId]);

  // A project whose board is torn off is already open in that window.
  const openProject = async (projectId: string) => {
    try {
      if (await bringTearOffBoardForward({ userId: user?.id ?? null, accountId }, projectId)) return;
      navigate(`/projects/${encodeURIComponent(projectId)}`);
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message.trim()) || t("errors.operationFailed"));
    }
  };

  const choose = (option: SearchOption | undefined) => {
    if (!option) return;
    close();
    field.current?.blur();
    if (option.kind === "project") void openProject(option.project.id);
    else if (option.kind === "task")
      navigate(`/projects/${encodeURIComponent(option.projectId)}?task=${encodeURIComponent(option.taskId)}`);
    else void person.selectPerson(option.person);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (!open) return setOpen(true);
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((index) => Math.max(0, Math.min(options.length - 1, index + step)));
    } else if (event.key === "Enter" && open) {
      event.preventDefault();
      choose(options[highlight]);
    } else if (event.key === "Escape") {
      setOpen(false);
    }
  };

  const markClass = "pointer-events-none absolute left-2.5 top-1/2 size-4 -translate-y-1/2 text-muted-foreground";
  return (
    <div ref={root} className="relative w-full" data-testid="global-search">
      {!open && activeProject && !loading ? (
        <ProjectMark icon={activeProject.icon} logoPath={activeProject.logo_path} className={markClass} />
      ) : (
        <Search aria-hidden className={markClass} />
      )}
      <input
        ref={field}
        type="search"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open && options.length > 0 ? `${listId}-${highlight}` : undefined}
        aria-label={t("search.placeholder")}
        placeholder={t("search.placeholder")}
        className="h-9 w-full rounded-lg border border-input bg-background pl-8 pr-3 text-sm outline-none focus:ring-2 focus:ring-ring"
        value={open ? query : (activeProject?.name ?? "")}
        onFocus={() => {
          setQuery("");
          setOpen(true);
        }}
        onClick={() => setOpen(true)}
        onChange={(event) => {
          setQuery(event.target.value);
          setOpen(true);
        }}
        onBlur={(event) => {
          if (!root.current?.contains(event.relatedTarget as Node | null)) close();
        }}
        onKeyDown={onKeyDown}
      />
      {open ? (
        <div
          data-testid="search-results"
          className="absolute top-full z-50 mt-1 max-h-[60vh] overflow-auto rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg"
          style={placement ? { left: placement.left, width: placement.width } : { visibility: "hidden" }}
        >
          <StatusLine count={options.length} loading={loading} error={results.error} />
          <ul id={listId} role="listbox" aria-label={t("search.results")}>
            {options.map((option, index) => (
              <OptionLine
                key={option.id}
                id={`${listId}-${index}`}
                option={option}
                highlighted={index === highlight}
                active={option.kind === "project" && option.id === activeProject?.id}
                onHover={() => setHighlight(index)}
                onChoose={() => choose(option)}
              />
            ))}
          </ul>
        </div>
      ) : null}
      {person.reachable && accountId ? (
        <PersonActions
          field={field}
          person={person.reachable}
          accountId={accountId}
          sameRoom={isSameRoom(person.reachable, currentRoomId)}
          onClose={() => {
            person.closePerson();
            field.current?.focus();
            close();
          }}
        />
      ) : null}
    </div>
  );
}

/** The presence a person's line shows: their status while online, else offline. */
function personDot(person: { online: boolean; status: string | null }): PersonStatus | "offline" {
  if (!person.online) return "offline";
  return isPersonStatus(person.status) ? person.status : "online";
}

function StatusLine({ count, loading, error }: { count: number; loading: boolean; error: boolean }) {
  const t = useTranslate();
  const key =
    count > 0 ? (error ? "search.error" : null) : loading ? "search.loading" : error ? "search.error" : "search.empty";
  return key ? (
    <p role="status" className="px-2 py-1.5 text-sm text-muted-foreground">
      {t(key)}
    </p>
  ) : null;
}

function OptionLine(props: {
  id: string;
  option: SearchOption;
  highlighted: boolean;
  active: boolean;
  onHover(): void;
  onChoose(): void;
}) {
  const t = useTranslate();
  const { option } = props;
  const label =
    option.kind === "person"
      ? `${option.name}, ${t(`presence.${personDot(option.person)}`)}`
      : option.kind === "task"
        ? `#${option.taskNumber} ${option.name} · ${option.description}`
        : option.name;
  return (
    <li
      id={props.id}
      role="option"
      aria-selected={props.highlighted}
      aria-label={label}
      title={option.description ? `${option.name} · ${option.description}` : option.name}
      className={mergeClassNames(
        "flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm",
        props.highlighted && "bg-accent",
      )}
      onMouseEnter={props.onHover}
      onMouseDown={(event) => event.preventDefault()}
      onClick={props.onChoose}
    >
      {option.kind === "person" ? (
        <span className="relative">
          <UserAvatarImage avatar={option.person.avatar} name={option.name} className="size-8" />
          <span
            aria-hidden
            className={mergeClassNames(
              "absolute -bottom-0.5 -right-0.5 size-2.5 rounded-full border-2 border-popover",
              STATUS_DOT[personDot(option.person)],
            )}
          />
        </span>
      ) : option.kind === "task" ? (
        <CheckSquare aria-hidden className="size-4 text-muted-foreground" />
      ) : (
        <ProjectMark
          icon={option.project.icon}
          logoPath={option.project.logo_path}
          className="size-4 text-muted-foreground"
        />
      )}
      <span className="min-w-0 flex-1">
        <span className="block truncate font-medium">
          {option.kind === "task" ? <span className="mr-1 text-muted-foreground">#{option.taskNumber}</span> : null}
          {option.name}
        </span>
        {option.kind === "task" ? (
          <span className="block truncate text-xs text-muted-foreground">{option.description}</span>
        ) : null}
      </span>
      {props.active ? <span aria-hidden>✓</span> : null}
    </li>
  );
}
