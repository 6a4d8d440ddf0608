// The calendar's reads and writes: the user's events of a range, the options of the event editor, save and delete.
import { backendClient, dataOrThrow, fetchAllPages } from "@/platform/backend";
import { loadAccountProjects } from "@/features/board";
import { listOfficeTeamMembers, listOfficeTeams } from "@/features/office-teams";
import { loadAccountUsers } from "@/features/projects";
import { localMidnight, type CalendarEvent, type DayRange } from "./calendarModel";

export const CALENDAR_EVENTS_CHANGED = "calendar-events-changed";

/** The user's own events and those they take part in that overlap the range. */
export async function loadRangeEvents(accountId: string, userId: string, range: DayRange): Promise<CalendarEvent[]> {
  const startAt = localMidnight(range.start).toISOString();
  const endAt = localMidnight(range.end).toISOString();
  return dataOrThrow(
    await fetchAllPages<CalendarEvent>((from, to) =>
      backendClient
        .from("calendar_events")
        .select("*")
        .eq("account_id", accountId)
        .or(`user_id.eq.${userId},participant_ids.cs.{${userId}}`)
        .or(
          `and(all_day.eq.false,start_at.lt.${JSON.stringify(endAt)},end_at.gt.${JSON.stringify(startAt)}),` +
            `and(all_day.eq.true,start_date.lt.${range.end},end_date.gt.${range.start})`,
        )
        .order("id")
        .range(from, to),
    ),
  );
}

export async function saveEvent(
  accountId: string,
  userId: string,
  id: string | null,
  record: Omit<CalendarEvent, "id" | "account_id" | "user_id">,
): Promise<string> {
  const query = id
    ? backendClient
        .from("calendar_events")
        .update(record)
        .eq("account_id", accountId)
        .eq("user_id", userId)
        .eq("id", id)
    : backendClient.from("calendar_events").insert({ ...record, account_id: accountId, user_id: userId });
  const saved = dataOrThrow(await query.select("id").single<{ id: string }>());
  window.dispatchEvent(new CustomEvent(CALENDAR_EVENTS_CHANGED));
  return saved.id;
}

export async function deleteEvent(accountId: string, userId: string, id: string): Promise<void> {
  dataOrThrow(
    await backendClient
      .from("calendar_events")
      .delete()
      .eq("account_id", accountId)
      .eq("user_id", userId)
      .eq("id", id)
      .select("id")
      .single(),
  );
  window.dispatchEvent(new CustomEvent(CALENDAR_EVENTS_CHANGED));
}

export async function loadEvent(id: string): Promise<CalendarEvent> {
  return dataOrThrow(await backendClient.from("calendar_events").select("*").eq("id", id).single<CalendarEvent>());
}

export interface Option {
  id: string;
  name: string;
}

export interface EditorOptions {
  projects: Option[];
  teams: (Option & { memberIds: string[] })[];
  spaces: Option[];
  rooms: (Option & { spaceId: string })[];
  people: Option[];
}

type RoomRow = { id: string; name: string; space_id: string; archived_at: string | null };

/** The account's projects, unarchived teams with their members, spaces, unarchived rooms and people. */
export async function loadEditorOptions(accountId: string): Promise<EditorOptions> {
  const [projects, allTeams, spaces, rooms, people] = await Promise.all([
    loadAccountProjects(accountId),
    listOfficeTeams(accountId),
    backendClient.from("office_spaces").select("id,name").eq("account_id", accountId).order("sort_order").order("name"),
    backendClient
      .from("office_rooms")
      .select("id,name,space_id,archived_at")
      .eq("account_id", accountId)
      .is("archived_at", null)
      .order("name"),
    loadAccountUsers(accountId),
  ]);
  const teams = allTeams.filter((team) => team.archived_at === null);
  const members = await listOfficeTeamMembers(teams.map((team) => team.id));
  return {
    projects: projects.map((project) => ({ id: project.id, name: project.name })),
    teams: teams.map((team) => ({
      id: team.id,
      name: team.name,
      memberIds: members.filter((member) => member.team_id === team.id).map((member) => member.user_id),
    })),
    spaces: dataOrThrow(spaces) as Option[],
    rooms: (dataOrThrow(rooms) as RoomRow[]).map((room) => ({ id: room.id, name: room.name, spaceId: room.space_id })),
    people: people.map((person) => ({ id: person.user_id, name: person.full_name || person.email || person.user_id })),
  };
}
