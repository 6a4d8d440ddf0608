-- Calendar events: owned by one person, who alone edits or deletes them;
-- the people they invite read them too. Links to an office space, room,
-- project or team must stay inside the event's account.

create table public.calendar_events (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text not null check (title = btrim(title) and length(title) between 1 and 200),
  description text not null default '' check (length(description) <= 5000),
  location text not null default '' check (length(location) <= 500),
  space_id uuid references public.office_spaces (id) on delete set null,
  room_id uuid references public.office_rooms (id) on delete set null,
  project_id uuid references public.projects (id) on delete set null,
  team_id uuid references public.office_teams (id) on delete set null,
  participant_ids uuid[] not null default '{}' check (cardinality(participant_ids) <= 500),
  all_day boolean not null default false,
  start_at timestamptz,
  end_at timestamptz,
  start_date date,
  end_date date,
  time_zone text check (length(time_zone) <= 100),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  check (case when all_day then start_date is not null and end_date is not null and end_date > start_date
              else start_at is not null and end_at is not null and end_at > start_at end)
);
create index calendar_events_account_user_idx on public.calendar_events (account_id, user_id);
create index calendar_events_participants_idx on public.calendar_events using gin (participant_ids);

-- Links point into the event's account; participants are its members.
create function private.calendar_event_links() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if (new.space_id is not null and not exists (
        select 1 from public.office_spaces where id = new.space_id and account_id = new.account_id))
     or (new.room_id is not null and not exists (
        select 1 from public.office_rooms where id = new.room_id and account_id = new.account_id
          and (new.space_id is null or space_id = new.space_id)))
     or (new.project_id is not null and not exists (
        select 1 from public.projects where id = new.project_id and account_id = new.account_id))
     or (new.team_id is not null and not exists (
        select 1 from public.office_teams where id = new.team_id and account_id = new.account_id))
     or exists (select 1 from unnest(new.participant_ids) as p
                where not exists (select 1 from public.account_members
                                  where account_id = new.account_id and user_id = p)) then
    raise exception 'Dati non validi: collegamenti dell''evento fuori dall''account.' using errcode = '22023';
  end if;
  new.participant_ids := array(select distinct p from unnest(new.participant_ids) as p order by 1);
  return new;
end
$$;
revoke execute on function private.calendar_event_links() from public, anon;

create trigger calendar_events_links before insert or update on public.calendar_events
  for each row execute function private.calendar_event_links();
create trigger calendar_events_touch before update on public.calendar_events
  for each row execute function private.touch_updated_at();

alter table public.calendar_events enable row level security;
revoke all on public.calendar_events from anon, authenticated;
grant select, insert, delete on public.calendar_events to authenticated;
grant update (title, description, location, space_id, room_id, project_id, team_id, participant_ids, all_day,
              start_at, end_at, start_date, end_date, time_zone) on public.calendar_events to authenticated;
grant all on public.calendar_events to service_role;

create policy calendar_events_read on public.calendar_events for select to authenticated
  using ((user_id = auth.uid() or auth.uid() = any (participant_ids)) and private.is_account_member(account_id));
create policy calendar_events_insert on public.calendar_events for insert to authenticated
  with check (user_id = auth.uid() and private.is_account_member(account_id));
create policy calendar_events_update on public.calendar_events for update to authenticated
  using (user_id = auth.uid() and private.is_account_member(account_id))
  with check (user_id = auth.uid() and private.is_account_member(account_id));
create policy calendar_events_delete on public.calendar_events for delete to authenticated
  using (user_id = auth.uid() and private.is_account_member(account_id));

do $$
begin
  if not exists (select from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public'
                 and tablename = 'calendar_events') then
    alter publication supabase_realtime add table public.calendar_events;
  end if;
end
$$;

-- The room of an event the caller owns or takes part in, when the caller
-- may enter it: {account_id, space_id, room_id}, else null.
create function public.office_resolve_event_room(p_event_id uuid) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  event public.calendar_events;
begin
  select * into event from public.calendar_events where id = p_event_id;
  if not found or not private.is_account_member(event.account_id)
     or not (event.user_id = caller or caller = any (event.participant_ids)) then
    raise exception 'Evento non trovato.' using errcode = 'OF102';
  end if;
  if event.room_id is null or not private.office_room_can_enter(event.room_id) then
    return null;
  end if;
  return (select jsonb_build_object('account_id', r.account_id, 'space_id', r.space_id, 'room_id', r.id)
          from public.office_rooms r where r.id = event.room_id);
end
$$;

-- Every office procedure is for signed-in callers only.
do $$
declare
  signature regprocedure;
begin
  for signature in
    select p.oid::regprocedure from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname = 'public' and p.proname = any (array[
      'office_get_structure', 'office_get_presentation', 'office_save_presentation', 'office_save_furniture_rooms',
      'office_save_isometric_layout', 'office_save_grid_layout', 'office_save_space', 'office_delete_space',
      'office_create_room', 'office_save_room', 'office_update_room_details', 'office_save_room_privacy',
      'office_move_room', 'office_set_room_archived', 'office_save_team', 'office_archive_team',
      'office_set_team_member', 'office_set_team_agent', 'touch_app_presence', 'leave_app_presence',
      'office_set_person_status', 'office_get_person_presence', 'office_enter_room', 'office_leave_room',
      'office_touch_room_session', 'office_get_room_collaboration', 'office_send_room_message',
      'office_set_media_state', 'office_media_connected', 'office_set_session_seat', 'office_get_room_roster',
      'office_get_seat_preferences', 'office_request_room_entry', 'office_get_room_entry_requests',
      'office_decide_room_entry', 'office_resolve_event_room'])
  loop
    execute format('revoke execute on function %s from public, anon', signature);
    execute format('grant execute on function %s to authenticated, service_role', signature);
  end loop;
end
$$;

-- The office helpers are for the procedures and policies above only.
do $$
declare
  signature regprocedure;
begin
  for signature in
    select p.oid::regprocedure from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname = 'private' and (p.proname like 'office\_%' or p.proname like 'calendar\_%')
  loop
    execute format('revoke execute on function %s from public, anon', signature);
  end loop;
end
$$;
