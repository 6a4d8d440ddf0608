// The wall screens' data: per room of the floor, the progress of the projects
// its associated teams are linked to, read from the account's tasks. Read at
// mount and again at most every 30 seconds while tasks or links change; the
// day that decides what is overdue moves on every minute.
import { useEffect, useMemo, useRef, useState } from "react";
import { listOfficeTeamProjects } from "@/features/office-teams";
import { columnAgentRole, localDay, TASKS_CHANGED_EVENT, useAccountColumns } from "@/features/tasks";
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks, isAccessDeniedError } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import {
  dashboardInState,
  roomDashboard,
  roomProjectIds,
  type DashboardProject,
  type DashboardTask,
  type RoomDashboard,
  type TeamProjectLink,
} from "../model/roomDashboard";

const RELOAD_AT_MOST_EVERY_MS = 30_000;
const TODAY_EVERY_MS = 60_000;

type Loaded =
  | { state: "loading" | "error" }
  | {
      state: "ready";
      links: TeamProjectLink[];
      source: { state: "ready"; projects: DashboardProject[]; tasks: DashboardTask[] };
    };

async function readProjects(ids: string[]): Promise<DashboardProject[]> {
  return dataOrThrow(
    await fetchInChunks(ids, (slice) =>
      backendClient.from("projects").select("id,name").in("id", slice).returns<DashboardProject[]>(),
    ),
  );
}

async function readTasks(projectIds: string[]): Promise<DashboardTask[]> {
  const tasks: DashboardTask[] = [];
  for (let start = 0; start < projectIds.length; start += 100) {
    const slice = projectIds.slice(start, start + 100);
    const page = dataOrThrow(
      await fetchAllPages<DashboardTask>((from, to) =>
        backendClient
          .from("tasks")
          .select("id,project_id,parent_task_id,status,end_date")
          .in("project_id", slice)
          .is("archived_at", null)
          .order("id")
          .range(from, to),
      ),
    );
    tasks.push(...page);
  }
  return tasks;
}

async function readDashboards(teamIds: string[]): Promise<Loaded> {
  const links = await listOfficeTeamProjects(teamIds);
  const projectIds = [...new Set(links.map((link) => link.project_id))];
  if (projectIds.length === 0) return { state: "ready", links, source: { state: "ready", projects: [], tasks: [] } };
  const [projects, tasks] = await Promise.all([readProjects(projectIds), readTasks(projectIds)]);
  return { state: "ready", links, source: { state: "ready", projects, tasks } };
}

/** Runs `work` now, or once 30 seconds after the last run when that was sooner. */
function throttled(work: () => void) {
  let last = Number.NEGATIVE_INFINITY;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    timer = undefined;
    last = Date.now();
    work();
  };
  return {
    ask() {
      if (timer !== undefined) return;
      const wait = last + RELOAD_AT_MOST_EVERY_MS - Date.now();
      if (wait <= 0) run();
      else timer = setTimeout(run, wait);
    },
    stop: () => clearTimeout(timer),
  };
}

/** Each room's wall screen, by room id, for rooms given with their associated teams. */
export function useRoomDashboards(
  accountId: string | null,
  rooms: ReadonlyArray<{ id: string; associated_team_ids: readonly string[] }>,
): ReadonlyMap<string, RoomDashboard> {
  const { agentMap } = useAccountColumns();
  const teamKey = [...new Set(rooms.flatMap((room) => room.associated_team_ids))].sort().join(",");
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [today, setToday] = useState(() => localDay());
  const generation = useRef(0);

  useEffect(() => {
    const timer = setInterval(() => setToday(localDay()), TODAY_EVERY_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    const teamIds = teamKey ? teamKey.split(",") : [];
    setLoaded({ state: "loading" });
    if (!accountId || teamIds.length === 0) {
      setLoaded({ state: "ready", links: [], source: { state: "ready", projects: [], tasks: [] } });
      return;
    }
    const load = throttled(() => {
      const mine = ++generation.current;
      readDashboards(teamIds).then(
        (next) => mine === generation.current && setLoaded(next),
        // A failed reload keeps what the screens showed, unless access to it was taken away.
        (failure) =>
          mine === generation.current &&
          setLoaded((shown) => (shown.state === "ready" && !isAccessDeniedError(failure) ? shown : { state: "error" })),
      );
    });
    load.ask();
    const ask = () => load.ask();
    const filter = `account_id=eq.${accountId}`;
    const channel = subscribeCatchingUp(
      createUniqueChannel(`office-room-dashboards:${accountId}`, backendClient)
        .on("postgres_changes", { event: "*", schema: "public", table: "tasks", filter }, ask)
        .on("postgres_changes", { event: "*", schema: "public", table: "office_team_projects", filter }, ask),
      ask,
    );
    window.addEventListener(TASKS_CHANGED_EVENT, ask);
    return () => {
      generation.current += 1;
      load.stop();
      window.removeEventListener(TASKS_CHANGED_EVENT, ask);
      void backendClient.removeChannel(channel);
    };
  }, [accountId, teamKey]);

  const roomsRef = useRef(rooms);
  roomsRef.current = rooms;
  const roomsKey = JSON.stringify(rooms.map((room) => [room.id, room.associated_team_ids]));
  return useMemo(() => {
    const roleOf = (status: string) => columnAgentRole(agentMap, status);
    const screens = new Map<string, RoomDashboard>();
    for (const room of roomsRef.current) {
      const hasTeams = room.associated_team_ids.length > 0;
      // Until the links are read, a room with teams shows its screen loading (or failed).
      const screen =
        loaded.state === "ready"
          ? roomDashboard(roomProjectIds(room.associated_team_ids, loaded.links), loaded.source, roleOf, today)
          : dashboardInState(hasTeams ? loaded.state : "unassigned");
      screens.set(room.id, screen);
    }
    return screens;
  }, [loaded, agentMap, today, roomsKey]);
}
