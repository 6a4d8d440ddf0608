-- Media rooms on the SFU. The "call-sfu" and "office-room-media" functions
-- keep here which SFU room serves a group call or an office zone, and which
-- SFU session, handles and published tracks each person holds there. Only the
-- functions read these rows: the tables live in the private schema, which
-- the REST API does not serve, and the procedures check the caller's seat.
--
-- A space is "call:<call room id>" or "office:<office room id>:<zone id>".

create sequence private.sfu_room_numbers start 1000;

create table private.sfu_rooms (
  space_key text primary key check (length(space_key) <= 200),
  janus_room bigint not null unique default nextval('private.sfu_room_numbers'),
  created_at timestamptz not null default now()
);

create table private.sfu_sessions (
  space_key text not null references private.sfu_rooms (space_key) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  client_session uuid not null,
  janus_session bigint not null,
  publisher_handle bigint not null,
  publisher_id bigint not null,
  subscriber_handle bigint,
  published boolean not null default false,
  -- what the person publishes: [{mid, trackName, kind}]
  tracks jsonb not null default '[]' check (jsonb_typeof(tracks) = 'array'),
  -- what the person receives: receiving mid -> {userId, trackName, feed, feedMid, sending}
  subscriptions jsonb not null default '{}' check (jsonb_typeof(subscriptions) = 'object'),
  updated_at timestamptz not null default now(),
  primary key (space_key, user_id)
);

-- The space a caller may use media in: a group call room where the caller
-- has joined, or the zone the caller's own open office room session sits in.
create function private.sfu_space(p_scope text, p_space uuid, p_zone text) returns text
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  session public.office_room_sessions;
begin
  if p_scope = 'call' then
    if private.joined_active_room(p_space, caller) is null then
      raise exception 'Non partecipi a questa chiamata.' using errcode = '42501';
    end if;
    return 'call:' || p_space;
  elsif p_scope = 'office' then
    session := private.office_require_open_session(p_space);
    if p_zone is null or session.zone_id is distinct from p_zone then
      raise exception 'Non sei seduto in questa zona.' using errcode = '42501';
    end if;
    return 'office:' || session.room_id || ':' || p_zone;
  end if;
  raise exception 'Dati non validi: p_scope.' using errcode = '22023';
end
$$;

-- Whether a person still holds a seat in a space.
create function private.sfu_seated(p_space_key text, p_user uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select case split_part(p_space_key, ':', 1)
    when 'call' then exists (
      select 1 from public.call_room_participants p join public.call_rooms r on r.id = p.room_id
      where p.room_id = split_part(p_space_key, ':', 2)::uuid and p.user_id = p_user
        and p.status = 'joined' and r.status = 'active')
    when 'office' then exists (
      select 1 from public.office_room_sessions s
      where s.room_id = split_part(p_space_key, ':', 2)::uuid
        and s.zone_id = substr(p_space_key, length(split_part(p_space_key, ':', 2)) + 9)
        and s.user_id = p_user and private.office_session_open(s))
    else false end
$$;

-- Entering a space for one request: its SFU room (numbered on first use),
-- the caller's own session there, the people seated there who publish, and
-- the sessions of people who are no longer seated (removed here; the
-- function ends them on the SFU).
create function private.sfu_enter(p_scope text, p_space uuid, p_zone text) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := auth.uid();
  space text := private.sfu_space(p_scope, p_space, p_zone);
  room bigint;
  stale jsonb;
begin
  insert into private.sfu_rooms (space_key) values (space) on conflict (space_key) do nothing;
  select janus_room into room from private.sfu_rooms where space_key = space;
  with gone as (
    delete from private.sfu_sessions s
    where s.space_key = space and s.user_id <> caller and not private.sfu_seated(space, s.user_id)
    returning s.janus_session)
  select coalesce(jsonb_agg(janus_session), '[]') into stale from gone;
  return jsonb_build_object(
    'space', space,
    'janusRoom', room,
    'stale', stale,
    'mine', (select to_jsonb(s) from private.sfu_sessions s where s.space_key = space and s.user_id = caller),
    'peers', (select coalesce(jsonb_object_agg(s.user_id, jsonb_build_object(
                'publisherId', s.publisher_id, 'tracks', s.tracks, 'published', s.published)), '{}')
              from private.sfu_sessions s where s.space_key = space and s.user_id <> caller));
end
$$;

-- Records the caller's session in a space after the SFU took it, and shows
-- its session id and published tracks on the caller's call or room row.
create function private.sfu_save(p_scope text, p_space uuid, p_zone text, p_row jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := auth.uid();
  space text := private.sfu_space(p_scope, p_space, p_zone);
  saved private.sfu_sessions;
begin
  insert into private.sfu_sessions (space_key, user_id, client_session, janus_session, publisher_handle,
                                    publisher_id, subscriber_handle, published, tracks, subscriptions)
  values (space, caller, (p_row->>'client_session')::uuid, (p_row->>'janus_session')::bigint,
          (p_row->>'publisher_handle')::bigint, (p_row->>'publisher_id')::bigint,
          (p_row->>'subscriber_handle')::bigint, coalesce((p_row->>'published')::boolean, false),
          coalesce(p_row->'tracks', '[]'), coalesce(p_row->'subscriptions', '{}'))
  on conflict (space_key, user_id) do update
    set client_session = excluded.client_session, janus_session = excluded.janus_session,
        publisher_handle = excluded.publisher_handle, publisher_id = excluded.publisher_id,
        subscriber_handle = excluded.subscriber_handle, published = excluded.published,
        tracks = excluded.tracks, subscriptions = excluded.subscriptions, updated_at = now()
  returning * into saved;
  if p_scope = 'call' then
    update public.call_room_participants
    set sfu_session_id = saved.client_session::text,
        tracks = case when saved.published then saved.tracks else '[]' end, updated_at = now()
    where room_id = p_space and user_id = caller;
  else
    update public.office_room_sessions
    set tracks = case when saved.published then saved.tracks else '[]' end, last_seen_at = clock_timestamp()
    where id = p_space;
  end if;
end
$$;

-- Forgets the caller's session in a space (also after the caller left it)
-- and answers it, so that the function can end it on the SFU.
create function private.sfu_forget(p_scope text, p_space uuid, p_zone text) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  session public.office_room_sessions;
  space text;
  forgotten jsonb;
begin
  if p_scope = 'call' then
    space := 'call:' || p_space;
    update public.call_room_participants set sfu_session_id = null, tracks = '[]', updated_at = now()
    where room_id = p_space and user_id = caller and sfu_session_id is not null;
  elsif p_scope = 'office' then
    session := private.office_own_session(p_space);
    if session.id is null then
      return null;
    end if;
    space := 'office:' || session.room_id || ':' || coalesce(p_zone, '');
    update public.office_room_sessions
    set in_call = false, call_zone = null, media_id = null, tracks = '[]', mic_enabled = false,
        camera_enabled = false, screen_sharing = false
    where id = session.id;
  else
    raise exception 'Dati non validi: p_scope.' using errcode = '22023';
  end if;
  delete from private.sfu_sessions s where s.space_key = space and s.user_id = caller
  returning to_jsonb(s) into forgotten;
  return forgotten;
end
$$;

revoke all on private.sfu_rooms, private.sfu_sessions from public, anon, authenticated;
revoke execute on function private.sfu_space(text, uuid, text), private.sfu_seated(text, uuid),
  private.sfu_enter(text, uuid, text), private.sfu_save(text, uuid, text, jsonb),
  private.sfu_forget(text, uuid, text)
  from public, anon;
revoke execute on function private.sfu_space(text, uuid, text), private.sfu_seated(text, uuid)
  from authenticated;
grant execute on function private.sfu_enter(text, uuid, text), private.sfu_save(text, uuid, text, jsonb),
  private.sfu_forget(text, uuid, text)
  to authenticated;
