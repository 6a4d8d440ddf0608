-- Who is in the office and where: app presence sessions (one per open
-- window, renewed every minute), each person's status, room sessions (being
-- "in" a room, renewed every few seconds) with their seat and media state,
-- seat preferences, entry requests for rooms that admit guests, and the
-- room messages.
--
-- A session belongs to the user who opened it: every procedure that takes
-- a session id refuses one of another user (42501), so nobody can move,
-- close or speak through someone else's session. Session ids are made by
-- the web UI, and other people see them in room snapshots.

create function private.office_person_status_valid(p_status text) returns boolean
language sql immutable
as $$ select p_status in ('online', 'unavailable', 'dnd', 'brb', 'meeting') $$;

create table public.office_presence_sessions (
  session_id uuid primary key,
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  join_nonce uuid not null,
  last_seen_at timestamptz not null default now(),
  left_at timestamptz,
  created_at timestamptz not null default now()
);
create index office_presence_sessions_account_idx on public.office_presence_sessions (account_id, user_id);

create table public.office_person_statuses (
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  status text not null check (private.office_person_status_valid(status)),
  updated_at timestamptz not null default now(),
  primary key (account_id, user_id)
);

create table public.office_room_sessions (
  id uuid primary key,
  account_id uuid not null references public.accounts (id) on delete cascade,
  room_id uuid not null references public.office_rooms (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  is_guest boolean not null default false,
  seat_id text check (length(seat_id) <= 64),
  zone_id text check (length(zone_id) <= 64),
  status text check (status is null or private.office_person_status_valid(status)),
  in_call boolean not null default false,
  call_zone text check (length(call_zone) <= 64),
  mic_enabled boolean not null default false,
  camera_enabled boolean not null default false,
  screen_sharing boolean not null default false,
  media_id uuid,
  tracks jsonb not null default '[]' check (jsonb_typeof(tracks) = 'array'),
  entered_at timestamptz not null default clock_timestamp(),
  last_seen_at timestamptz not null default clock_timestamp(),
  closed_at timestamptz
);
create index office_room_sessions_open_idx on public.office_room_sessions (room_id) where closed_at is null;
create index office_room_sessions_user_idx on public.office_room_sessions (account_id, user_id) where closed_at is null;

create table public.office_seat_preferences (
  room_id uuid not null references public.office_rooms (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  seat_id text not null check (length(seat_id) <= 64),
  updated_at timestamptz not null default now(),
  primary key (room_id, user_id)
);

create table public.office_room_entry_requests (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  room_id uuid not null references public.office_rooms (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  status text not null default 'pending' check (status in ('pending', 'approved', 'denied')),
  decided_by uuid references auth.users (id) on delete set null,
  decided_at timestamptz,
  created_at timestamptz not null default now()
);
create unique index office_room_entry_requests_one_pending
  on public.office_room_entry_requests (room_id, user_id) where status = 'pending';
create index office_room_entry_requests_account_idx on public.office_room_entry_requests (account_id, status);

create table public.office_room_messages (
  id uuid primary key,
  account_id uuid not null references public.accounts (id) on delete cascade,
  room_id uuid not null references public.office_rooms (id) on delete cascade,
  sender_id uuid references auth.users (id) on delete set null,
  sender_name text not null,
  body text not null check (length(body) between 1 and 4000),
  created_at timestamptz not null default now()
);
create index office_room_messages_room_idx on public.office_room_messages (room_id, created_at desc, id desc);

-- Lifetimes: a room session is touched every 3 seconds, an app presence
-- session every 60; an approved entry is good for 10 minutes.
create function private.office_session_open(p_session public.office_room_sessions) returns boolean
language sql stable
as $$ select p_session.closed_at is null and p_session.last_seen_at > now() - interval '45 seconds' $$;

create function private.office_presence_alive(p_session public.office_presence_sessions) returns boolean
language sql stable
as $$ select p_session.left_at is null and p_session.last_seen_at > now() - interval '150 seconds' $$;

create function private.office_entry_approved(p_room_id uuid, p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.office_room_entry_requests
                 where room_id = p_room_id and user_id = p_user_id and status = 'approved'
                   and decided_at > now() - interval '10 minutes')
$$;

-- Whether the caller sees a session: admitted guests of a room with
-- private presence are hidden from people who are not entitled to the room.
create function private.office_session_visible(p_session public.office_room_sessions) returns boolean
language sql stable security definer set search_path = ''
as $$
  select p_session.user_id = auth.uid() or not p_session.is_guest
    or not (select private_presence from public.office_rooms where id = p_session.room_id)
    or private.office_room_entitled(p_session.room_id)
$$;

-- The caller's own room session, locked; another user's id is refused.
create function private.office_own_session(p_session_id uuid) returns public.office_room_sessions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  session public.office_room_sessions;
begin
  select * into session from public.office_room_sessions where id = p_session_id for update;
  if found and (session.user_id <> caller or not private.is_account_member(session.account_id)) then
    raise exception 'Questa sessione della stanza non è tua.' using errcode = '42501';
  end if;
  return session;
end
$$;

create function private.office_require_open_session(p_session_id uuid) returns public.office_room_sessions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_own_session(p_session_id);
begin
  if session.id is null or not private.office_session_open(session) then
    raise exception 'La sessione è stata chiusa o il tuo accesso è stato revocato.' using errcode = 'OF107';
  end if;
  return session;
end
$$;

-- Whether the caller may still be in the room with this session.
create function private.office_session_allowed(p_session public.office_room_sessions) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.office_rooms r where r.id = p_session.room_id and r.archived_at is null
                   and (private.office_room_can_enter(r.id) or (p_session.is_guest and r.guest_access_enabled)))
$$;

create function private.office_person_name(p_user_id uuid) returns text
language sql stable security definer set search_path = ''
as $$ select coalesce(nullif(btrim(full_name), ''), email, 'Utente') from public.profiles where id = p_user_id $$;

create function private.office_session_json(p_session public.office_room_sessions) returns jsonb
language sql stable
as $$
  select jsonb_build_object('id', p_session.id, 'room_id', p_session.room_id, 'user_id', p_session.user_id,
                            'seat_id', p_session.seat_id, 'zone_id', p_session.zone_id, 'status', p_session.status,
                            'is_guest', p_session.is_guest, 'entered_at', p_session.entered_at)
$$;

-- App presence ---------------------------------------------------------------

create function public.touch_app_presence(p_account_id uuid, p_session_id uuid, p_join_nonce uuid, p_join boolean,
                                          p_status text default null) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  existing public.office_presence_sessions;
begin
  if p_session_id is null or p_join_nonce is null then
    raise exception 'Dati non validi: p_session_id, p_join_nonce.' using errcode = '22023';
  end if;
  if p_status is not null and not private.office_person_status_valid(p_status) then
    raise exception 'Dati non validi: stato.' using errcode = '22023';
  end if;
  select * into existing from public.office_presence_sessions where session_id = p_session_id for update;
  if found and (existing.user_id <> caller or existing.account_id <> p_account_id) then
    raise exception 'Questa sessione di presenza non è tua.' using errcode = '42501';
  end if;
  if not found then
    insert into public.office_presence_sessions (session_id, account_id, user_id, join_nonce)
    values (p_session_id, p_account_id, caller, p_join_nonce);
  elsif coalesce(p_join, false) then
    update public.office_presence_sessions
    set join_nonce = p_join_nonce, last_seen_at = clock_timestamp(), left_at = null where session_id = p_session_id;
  else
    -- A late heartbeat of a join that has left does not bring it back.
    update public.office_presence_sessions set last_seen_at = clock_timestamp()
    where session_id = p_session_id and join_nonce = p_join_nonce and left_at is null;
  end if;
  if p_status is not null then
    insert into public.office_person_statuses (account_id, user_id, status) values (p_account_id, caller, p_status)
    on conflict (account_id, user_id) do update set status = excluded.status, updated_at = now();
  end if;
  delete from public.office_presence_sessions
  where user_id = caller and last_seen_at < now() - interval '1 day';
end
$$;

create function public.leave_app_presence(p_account_id uuid, p_session_id uuid, p_join_nonce uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  update public.office_presence_sessions set left_at = now()
  where session_id = p_session_id and user_id = caller and account_id = p_account_id
    and join_nonce = p_join_nonce and left_at is null;
end
$$;

create function public.office_set_person_status(p_account_id uuid, p_status text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  if not coalesce(private.office_person_status_valid(p_status), false) then
    raise exception 'Dati non validi: stato.' using errcode = '22023';
  end if;
  insert into public.office_person_statuses (account_id, user_id, status) values (p_account_id, caller, p_status)
  on conflict (account_id, user_id) do update set status = excluded.status, updated_at = now();
end
$$;

-- Each person's newest open room session the caller may see.
create function private.office_visible_sessions(p_account_id uuid) returns setof public.office_room_sessions
language sql stable security definer set search_path = ''
as $$
  select distinct on (s.user_id) s.*
  from public.office_room_sessions s
  join public.office_rooms r on r.id = s.room_id
  where s.account_id = p_account_id and private.office_session_open(s) and r.archived_at is null
    and (private.office_space_access(r.space_id) or s.user_id = auth.uid())
    and private.office_session_visible(s)
  order by s.user_id, s.entered_at desc, s.id
$$;

create function public.office_get_person_presence(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select jsonb_build_object(
    'user_id', m.user_id, 'room_id', rs.room_id, 'seat_id', rs.seat_id,
    'status', coalesce(ps.status, rs.status, 'online'),
    'present', exists (select 1 from public.office_presence_sessions p
                       where p.account_id = p_account_id and p.user_id = m.user_id and private.office_presence_alive(p)))
  from public.account_members m
  left join private.office_visible_sessions(p_account_id) rs on rs.user_id = m.user_id
  left join public.office_person_statuses ps on ps.account_id = p_account_id and ps.user_id = m.user_id
  where m.account_id = p_account_id
  order by m.user_id;
end
$$;

-- Room sessions ----------------------------------------------------------------

create function public.office_enter_room(p_room_id uuid, p_session_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  room public.office_rooms := private.office_require_room(p_room_id);
  session public.office_room_sessions;
  guest boolean := false;
begin
  if p_session_id is null then
    raise exception 'Dati non validi: p_session_id.' using errcode = '22023';
  end if;
  if room.archived_at is not null then
    raise exception 'La stanza è archiviata.' using errcode = 'OF103';
  end if;
  if not private.office_room_can_enter(room.id) then
    if room.guest_access_enabled and private.office_entry_approved(room.id, caller) then
      guest := true;
    else
      raise exception 'Non hai accesso a questa stanza.' using errcode = '42501';
    end if;
  end if;
  session := private.office_own_session(p_session_id);
  if session.id is not null then
    if session.room_id = room.id and private.office_session_open(session) then
      update public.office_room_sessions set last_seen_at = clock_timestamp() where id = session.id returning * into session;
      return private.office_session_json(session);
    end if;
    raise exception 'Dati non validi: la sessione è già stata usata.' using errcode = '22023';
  end if;
  insert into public.office_room_sessions (id, account_id, room_id, user_id, is_guest)
  values (p_session_id, room.account_id, room.id, caller, guest)
  returning * into session;
  delete from public.office_room_sessions
  where user_id = caller and closed_at is not null and closed_at < now() - interval '1 day';
  return private.office_session_json(session);
end
$$;

create function public.office_leave_room(p_session_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_own_session(p_session_id);
begin
  if session.id is not null and session.closed_at is null then
    update public.office_room_sessions set closed_at = now(), in_call = false where id = session.id;
  end if;
end
$$;

-- True while the session stays open; false once it was closed, expired or
-- the caller may no longer be in the room (the session is closed then).
create function public.office_touch_room_session(p_session_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_own_session(p_session_id);
begin
  if session.id is null then
    return false;
  end if;
  if not private.office_session_open(session) or not private.office_session_allowed(session) then
    update public.office_room_sessions set closed_at = coalesce(closed_at, now()), in_call = false
    where id = session.id;
    return false;
  end if;
  update public.office_room_sessions set last_seen_at = clock_timestamp() where id = session.id;
  return true;
end
$$;

create function public.office_get_room_collaboration(p_room_id uuid, p_before uuid default null) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  room public.office_rooms := private.office_require_room(p_room_id);
  mine public.office_room_sessions;
  anchor public.office_room_messages;
begin
  select * into mine from public.office_room_sessions s
  where s.room_id = room.id and s.user_id = caller and private.office_session_open(s)
  order by s.last_seen_at desc limit 1;
  if not private.office_room_entitled(room.id) and mine.id is null then
    raise exception 'Non hai accesso a questa stanza.' using errcode = '42501';
  end if;
  if p_before is not null then
    select * into anchor from public.office_room_messages where id = p_before and room_id = room.id;
  end if;
  return jsonb_build_object(
    'session', case when mine.id is null then null else private.office_session_json(mine) end,
    'participants', coalesce((
      select jsonb_agg(jsonb_build_object(
        'user_id', s.user_id, 'name', private.office_person_name(s.user_id), 'session_id', s.id,
        'zone_id', s.zone_id, 'seat_id', s.seat_id, 'in_call', s.in_call, 'call_zone', s.call_zone,
        'mic_enabled', s.mic_enabled, 'camera_enabled', s.camera_enabled, 'screen_sharing', s.screen_sharing,
        'media_id', s.media_id, 'tracks', s.tracks) order by s.entered_at, s.id)
      from public.office_room_sessions s
      where s.room_id = room.id and private.office_session_open(s) and private.office_session_visible(s)), '[]'),
    'messages', coalesce((
      select jsonb_agg(jsonb_build_object('id', m.id, 'sender_name', m.sender_name, 'body', m.body,
                                          'created_at', m.created_at) order by m.created_at, m.id)
      from (select * from public.office_room_messages m
            where m.room_id = room.id
              and (p_before is null or (anchor.id is not null and (m.created_at, m.id) < (anchor.created_at, anchor.id)))
            order by m.created_at desc, m.id desc limit 100) m), '[]'));
end
$$;

create function public.office_send_room_message(p_session_id uuid, p_message_id uuid, p_body text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_require_open_session(p_session_id);
  clean_body text := btrim(coalesce(p_body, ''));
begin
  if p_message_id is null or length(clean_body) not between 1 and 4000 then
    raise exception 'Dati non validi: messaggio vuoto o troppo lungo.' using errcode = '22023';
  end if;
  insert into public.office_room_messages (id, account_id, room_id, sender_id, sender_name, body)
  values (p_message_id, session.account_id, session.room_id, session.user_id,
          private.office_person_name(session.user_id), clean_body)
  on conflict (id) do nothing;
end
$$;

create function public.office_set_media_state(p_session_id uuid, p_mic boolean, p_camera boolean, p_screen boolean)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_require_open_session(p_session_id);
begin
  update public.office_room_sessions
  set mic_enabled = coalesce(p_mic, false), camera_enabled = coalesce(p_camera, false),
      screen_sharing = coalesce(p_screen, false), last_seen_at = clock_timestamp()
  where id = session.id;
end
$$;

create function public.office_media_connected(p_session_id uuid, p_attempt_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_require_open_session(p_session_id);
begin
  if p_attempt_id is null then
    raise exception 'Dati non validi: p_attempt_id.' using errcode = '22023';
  end if;
  update public.office_room_sessions
  set media_id = p_attempt_id, in_call = true, call_zone = zone_id, last_seen_at = clock_timestamp()
  where id = session.id;
end
$$;

-- Seats ------------------------------------------------------------------------

-- The seat of a room's furniture: {item_id, shared, capacity}, or null when
-- no item of the room has it. A seat is an item's id, the item id with ":"
-- and an index, or one of the item's stored seats; only stored seats marked
-- shared hold more than one person.
create function private.office_room_seat(p_room_id uuid, p_seat_id text) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  item jsonb;
  seat jsonb;
  item_id text;
  capacity integer;
begin
  for item in
    select e from public.office_presentation_documents d, jsonb_array_elements(d.value) as e
    where d.room_id = p_room_id and d.kind = 'furniture' and jsonb_typeof(d.value) = 'array'
      and jsonb_typeof(e) = 'object'
  loop
    item_id := item ->> 'id';
    continue when item_id is null;
    capacity := case when jsonb_typeof(item -> 'capacity') = 'number' then round((item ->> 'capacity')::numeric)::integer end;
    if jsonb_typeof(item -> 'seats') = 'array' then
      for seat in select s from jsonb_array_elements(item -> 'seats') as s where jsonb_typeof(s) = 'object' loop
        if seat ->> 'id' = p_seat_id then
          if seat -> 'shared' = 'true'::jsonb then
            return jsonb_build_object('item_id', item_id, 'shared', true, 'capacity',
              case item ->> 'type'
                when 'armchair' then 1
                when 'meeting' then 4
                when 'arcade' then 4
                when 'lounge' then greatest(1, least(6, coalesce(capacity, 5)))
                when 'cafe' then greatest(1, least(6, coalesce(capacity, 5)))
                when 'presentation' then greatest(4, least(12, coalesce(capacity, 6))) + 1
                else 5 end);
          end if;
          return jsonb_build_object('item_id', item_id, 'shared', false, 'capacity', 1);
        end if;
      end loop;
    end if;
    if p_seat_id = item_id
       or (left(p_seat_id, length(item_id) + 1) = item_id || ':'
           and substr(p_seat_id, length(item_id) + 2) ~ '^[0-9]{1,3}$') then
      return jsonb_build_object('item_id', item_id, 'shared', false, 'capacity', 1);
    end if;
  end loop;
  return null;
end
$$;

-- Takes a seat (or, with a null seat, stands up) in the session's room. Two
-- people asking for one seat at once are served one after the other: the
-- second finds it taken.
create function public.office_set_session_seat(p_session_id uuid, p_seat_id text, p_status text default null)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_require_open_session(p_session_id);
  seat jsonb;
  holders integer;
begin
  if p_status is not null and not private.office_person_status_valid(p_status) then
    raise exception 'Dati non validi: stato.' using errcode = '22023';
  end if;
  if p_seat_id is not null then
    seat := private.office_room_seat(session.room_id, p_seat_id);
    if seat is null then
      raise exception 'La postazione non è disponibile.' using errcode = 'OF105';
    end if;
    perform pg_advisory_xact_lock(hashtext('office-seat:' || session.room_id::text || ':' || p_seat_id));
    select count(distinct s.user_id) into holders
    from public.office_room_sessions s
    where s.room_id = session.room_id and s.seat_id = p_seat_id and s.user_id <> session.user_id
      and private.office_session_open(s);
    if holders >= (seat ->> 'capacity')::integer then
      if (seat ->> 'shared')::boolean then
        raise exception 'Questa zona è al completo' using errcode = 'OF104';
      end if;
      raise exception 'Posto già occupato' using errcode = 'OF104';
    end if;
    insert into public.office_seat_preferences (room_id, user_id, account_id, seat_id)
    values (session.room_id, session.user_id, session.account_id, p_seat_id)
    on conflict (room_id, user_id) do update set seat_id = excluded.seat_id, updated_at = now();
  end if;
  update public.office_room_sessions
  set seat_id = p_seat_id, zone_id = seat ->> 'item_id', status = coalesce(p_status, status), last_seen_at = clock_timestamp()
  where id = session.id;
  if p_status is not null then
    insert into public.office_person_statuses (account_id, user_id, status)
    values (session.account_id, session.user_id, p_status)
    on conflict (account_id, user_id) do update set status = excluded.status, updated_at = now();
  end if;
end
$$;

create function public.office_get_room_roster(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select jsonb_build_object('user_id', s.user_id, 'room_id', s.room_id, 'seat_id', s.seat_id,
                            'status', coalesce(ps.status, s.status, 'online'),
                            'name', private.office_person_name(s.user_id), 'avatar', p.avatar)
  from private.office_visible_sessions(p_account_id) s
  join public.profiles p on p.id = s.user_id
  left join public.office_person_statuses ps on ps.account_id = s.account_id and ps.user_id = s.user_id
  order by s.user_id;
end
$$;

create function public.office_get_seat_preferences(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select jsonb_build_object('user_id', sp.user_id, 'room_id', sp.room_id, 'seat_id', sp.seat_id)
  from public.office_seat_preferences sp
  join public.office_rooms r on r.id = sp.room_id
  where sp.account_id = p_account_id and r.archived_at is null and private.office_space_access(r.space_id)
  order by sp.room_id, sp.user_id;
end
$$;

-- Entry requests -----------------------------------------------------------------

-- "allowed" when the caller may enter now, "pending" once the request
-- waits for a member of the room, "unavailable" when no such member is in
-- the room to decide.
create function public.office_request_room_entry(p_room_id uuid) returns text
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  room public.office_rooms := private.office_require_room(p_room_id);
begin
  if room.archived_at is not null then
    raise exception 'La stanza è archiviata.' using errcode = 'OF103';
  end if;
  if private.office_room_can_enter(room.id)
     or (room.guest_access_enabled and private.office_entry_approved(room.id, caller)) then
    return 'allowed';
  end if;
  if not room.guest_access_enabled then
    raise exception 'Non hai accesso a questa stanza.' using errcode = '42501';
  end if;
  if not exists (select 1 from public.office_room_sessions s
                 where s.room_id = room.id and not s.is_guest and s.user_id <> caller
                   and private.office_session_open(s)) then
    return 'unavailable';
  end if;
  insert into public.office_room_entry_requests (account_id, room_id, user_id)
  values (room.account_id, room.id, caller)
  on conflict (room_id, user_id) where status = 'pending' do update set created_at = now();
  return 'pending';
end
$$;

create function public.office_get_room_entry_requests(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  return query
  select jsonb_build_object('id', q.id, 'user_id', q.user_id, 'name', private.office_person_name(q.user_id),
                            'room_id', q.room_id, 'room_name', r.name, 'status', q.status,
                            'can_approve', q.status = 'pending' and q.user_id <> caller
                                           and private.office_room_can_enter(r.id))
  from public.office_room_entry_requests q
  join public.office_rooms r on r.id = q.room_id
  where q.account_id = p_account_id and r.archived_at is null
    and ((q.user_id = caller and (q.status = 'pending' or q.decided_at > now() - interval '10 minutes'))
         or (q.user_id <> caller and q.status = 'pending' and r.guest_access_enabled
             and private.office_room_can_enter(r.id)))
  order by q.created_at, q.id;
end
$$;

create function public.office_decide_room_entry(p_request_id uuid, p_approve boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  request public.office_room_entry_requests;
begin
  select * into request from public.office_room_entry_requests where id = p_request_id for update;
  if not found or not private.is_account_member(request.account_id) then
    raise exception 'Richiesta non trovata.' using errcode = 'OF102';
  end if;
  if request.user_id = caller or not private.office_room_can_enter(request.room_id) then
    raise exception 'Non puoi decidere questa richiesta.' using errcode = '42501';
  end if;
  if request.status <> 'pending' then
    raise exception 'La richiesta è già stata decisa.' using errcode = 'OF102';
  end if;
  update public.office_room_entry_requests
  set status = case when coalesce(p_approve, false) then 'approved' else 'denied' end,
      decided_by = caller, decided_at = now()
  where id = request.id;
end
$$;

-- Row-level security: people read their own sessions and requests, and the
-- account's statuses and seat preferences; everything else goes through
-- the procedures above, which apply the room's privacy.
do $$
declare
  table_name text;
begin
  foreach table_name in array array['office_presence_sessions', 'office_person_statuses', 'office_room_sessions',
    'office_seat_preferences', 'office_room_entry_requests', 'office_room_messages'] loop
    execute format('alter table public.%I enable row level security', table_name);
    execute format('revoke all on public.%I from anon, authenticated', table_name);
    execute format('grant all on public.%I to service_role', table_name);
  end loop;
end
$$;
grant select on public.office_presence_sessions, public.office_person_statuses, public.office_room_sessions,
  public.office_seat_preferences, public.office_room_entry_requests, public.office_room_messages to authenticated;

create policy office_presence_sessions_own on public.office_presence_sessions for select to authenticated
  using (user_id = auth.uid() and private.is_account_member(account_id));
create policy office_person_statuses_read on public.office_person_statuses for select to authenticated
  using (private.is_account_member(account_id));
create policy office_room_sessions_own on public.office_room_sessions for select to authenticated
  using (user_id = auth.uid() and private.is_account_member(account_id));
create policy office_seat_preferences_read on public.office_seat_preferences for select to authenticated
  using (private.is_account_member(account_id));
create policy office_room_entry_requests_own on public.office_room_entry_requests for select to authenticated
  using (user_id = auth.uid() and private.is_account_member(account_id));
create policy office_room_messages_read on public.office_room_messages for select to authenticated
  using (private.office_room_entitled(room_id));

-- The account's app presence channel "app-presence:<account id>": joined,
-- tracked on and broadcast to by the account's members only.
create function private.is_app_presence_member(p_topic text) returns boolean
language plpgsql stable security definer set search_path = ''
as $$
begin
  if p_topic is null
     or p_topic !~ '^app-presence:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$' then
    return false;
  end if;
  return private.is_account_member(substr(p_topic, 14)::uuid);
end
$$;

create policy app_presence_join on realtime.messages for select to authenticated
  using (topic = realtime.topic() and private.is_app_presence_member(realtime.topic()));
create policy app_presence_send on realtime.messages for insert to authenticated
  with check (topic = realtime.topic() and private.is_app_presence_member(realtime.topic()));

revoke execute on function private.office_person_status_valid(text), private.office_session_open(public.office_room_sessions),
  private.office_presence_alive(public.office_presence_sessions), private.office_entry_approved(uuid, uuid),
  private.office_session_visible(public.office_room_sessions), private.office_own_session(uuid),
  private.office_require_open_session(uuid), private.office_session_allowed(public.office_room_sessions),
  private.office_person_name(uuid), private.office_session_json(public.office_room_sessions),
  private.office_visible_sessions(uuid), private.office_room_seat(uuid, text), private.is_app_presence_member(text)
  from public, anon;
grant execute on function private.office_person_status_valid(text), private.is_app_presence_member(text)
  to authenticated, service_role;
