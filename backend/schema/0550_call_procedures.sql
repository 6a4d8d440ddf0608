-- The procedures that move direct calls and group rooms through their states.
-- Rows change only here: the API roles read them (and a member its own
-- microphone flag), so every status move is one these procedures allow.
--
-- Direct call: ringing -> active | rejected | missed | failed | ended,
--              active  -> ended | failed. Ended states never change again.
-- Group room participant: invited -> joined | declined | left, joined -> left;
-- a room whose last joined participant leaves is ended.

alter table public.calls
  add column last_heartbeat_at timestamptz,
  add column relayed boolean not null default false;

alter table public.call_rooms
  add column created_by uuid references auth.users (id) on delete set null;

-- Row changes carry the old row whole, so a subscriber sees which status a call left.
alter table public.calls replica identity full;

create index calls_open_idx on public.calls (status) where status in ('ringing', 'active');

-- Calls nobody keeps alive any more: a ring past its time, or an active call
-- whose heartbeats stopped (both windows closed or crashed).
create function private.expire_stale_calls() returns void
language sql security definer set search_path = ''
as $$
  update public.calls set status = 'missed', ended_at = now()
  where status = 'ringing' and created_at < now() - interval '60 seconds';
  update public.calls set status = 'ended', ended_at = now()
  where status = 'active' and coalesce(last_heartbeat_at, started_at, created_at) < now() - interval '90 seconds';
$$;

create function private.call_row(p_call public.calls) returns jsonb
language sql immutable set search_path = ''
as $$
  select jsonb_build_object('id', p_call.id, 'account_id', p_call.account_id, 'caller_id', p_call.caller_id,
    'callee_id', p_call.callee_id, 'status', p_call.status, 'proximity', p_call.proximity,
    'created_at', p_call.created_at, 'started_at', p_call.started_at, 'ended_at', p_call.ended_at)
$$;

create function private.call_room_row(p_room public.call_rooms) returns jsonb
language sql immutable set search_path = ''
as $$
  select jsonb_build_object('id', p_room.id, 'zone_key', p_room.zone_key, 'from_call_id', p_room.from_call_id,
    'status', p_room.status)
$$;

create function private.refusal(p_code text) returns jsonb
language sql immutable set search_path = ''
as $$ select jsonb_build_object('ok', false, 'code', p_code) $$;

-- The account two people share: the one named (when both belong to it), else
-- the oldest they share; null when they share none.
create function private.shared_account(p_user uuid, p_other uuid, p_account_id uuid) returns uuid
language sql stable security definer set search_path = ''
as $$
  select mine.account_id
  from public.account_members mine
  join public.account_members theirs on theirs.account_id = mine.account_id and theirs.user_id = p_other
  join public.profiles other_profile on other_profile.id = p_other and other_profile.status = 'approved'
  where mine.user_id = p_user and (p_account_id is null or mine.account_id = p_account_id)
  order by mine.created_at, mine.account_id
  limit 1
$$;

-- Whether a user is in a ringing or active call, or joined in an active room.
create function private.is_in_call(p_user uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.calls
                 where status in ('ringing', 'active') and p_user in (caller_id, callee_id))
      or exists (select 1 from public.call_room_participants p
                 join public.call_rooms r on r.id = p.room_id
                 where p.user_id = p_user and p.status = 'joined' and r.status = 'active')
$$;

create function public.start_direct_call(p_callee_id uuid, p_proximity boolean default false,
                                         p_account_id uuid default null)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  account uuid;
  created public.calls;
begin
  if p_callee_id is null then
    raise exception 'Scegli la persona da chiamare.' using errcode = '22023';
  end if;
  if p_callee_id = caller then
    return private.refusal('self');
  end if;
  -- Calls by closeness belong to the office floor's zones, which are not open to this procedure.
  if coalesce(p_proximity, false) then
    return private.refusal('not_in_zone');
  end if;
  account := private.shared_account(caller, p_callee_id, p_account_id);
  if account is null then
    return private.refusal('not_member');
  end if;
  -- One start at a time per callee, so two callers cannot both find them free.
  perform pg_advisory_xact_lock(hashtextextended('direct-call:' || p_callee_id::text, 0));
  perform private.expire_stale_calls();
  if private.is_in_call(p_callee_id) then
    return private.refusal('busy');
  end if;
  insert into public.calls (account_id, caller_id, callee_id, status)
  values (account, caller, p_callee_id, 'ringing')
  returning * into created;
  return jsonb_build_object('ok', true, 'call', private.call_row(created));
end
$$;

create function public.respond_direct_call(p_call_id uuid, p_action text)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  call_record public.calls;
begin
  if p_action is null or p_action not in ('accept', 'reject') then
    raise exception 'Dati non validi: p_action.' using errcode = '22023';
  end if;
  perform private.expire_stale_calls();
  select * into call_record from public.calls
  where id = p_call_id and callee_id = caller and private.is_account_member(account_id)
  for update;
  if not found then
    return private.refusal('not_found');
  end if;
  if call_record.status <> 'ringing' then
    return private.refusal('not_ringing');
  end if;
  if p_action = 'accept' then
    update public.calls set status = 'active', started_at = now(), last_heartbeat_at = now()
    where id = call_record.id returning * into call_record;
  else
    update public.calls set status = 'rejected', ended_at = now() where id = call_record.id returning * into call_record;
  end if;
  return jsonb_build_object('ok', true, 'call', private.call_row(call_record));
end
$$;

-- Either party ends its call. An end that comes after the call already ended
-- changes nothing; a "missed" for a call that was answered meanwhile records
-- the answered call as ended.
create function public.end_direct_call(p_call_id uuid, p_status text default 'ended')
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  call_record public.calls;
  next_status text := p_status;
begin
  if p_status is null or p_status not in ('ended', 'missed', 'failed') then
    raise exception 'Dati non validi: p_status.' using errcode = '22023';
  end if;
  select * into call_record from public.calls
  where id = p_call_id and caller in (caller_id, callee_id)
  for update;
  if not found then
    return private.refusal('not_found');
  end if;
  if call_record.status not in ('ringing', 'active') then
    return jsonb_build_object('ok', true, 'call', private.call_row(call_record));
  end if;
  if call_record.status = 'active' and next_status = 'missed' then
    next_status := 'ended';
  end if;
  update public.calls set status = next_status, ended_at = now() where id = call_record.id returning * into call_record;
  return jsonb_build_object('ok', true, 'call', private.call_row(call_record));
end
$$;

-- Keeps the caller's open calls and room seat alive, and records which calls
-- run through a relay.
create function public.call_heartbeat(p_call_ids uuid[] default null, p_room_id uuid default null,
                                      p_relayed_call_ids uuid[] default null)
returns void
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
begin
  update public.calls
  set last_heartbeat_at = now(), relayed = id = any (coalesce(p_relayed_call_ids, '{}'))
  where id = any (coalesce(p_call_ids, '{}')) and status = 'active' and caller in (caller_id, callee_id);
  if p_room_id is not null then
    update public.call_room_participants set updated_at = now()
    where room_id = p_room_id and user_id = caller and status = 'joined';
  end if;
  perform private.expire_stale_calls();
end
$$;

-- The people of a room who hold or are offered a seat.
create function private.call_room_seats(p_room_id uuid) returns integer
language sql stable security definer set search_path = ''
as $$
  select count(*)::integer from public.call_room_participants
  where room_id = p_room_id and status in ('invited', 'joined')
$$;

create function private.call_room_limit() returns integer
language sql immutable set search_path = '' as $$ select 5 $$;

-- A room grown from a direct call (both parties in it, the other party
-- following on its own) or a new room for the named people.
create function public.create_group_call(p_user_ids uuid[], p_from_call_id uuid default null,
                                         p_account_id uuid default null)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  origin public.calls;
  account uuid := p_account_id;
  peer uuid;
  people uuid[];
  person uuid;
  room public.call_rooms;
begin
  if p_from_call_id is not null then
    select * into origin from public.calls
    where id = p_from_call_id and caller in (caller_id, callee_id) and status = 'active';
    if not found then
      return private.refusal('not_found');
    end if;
    account := origin.account_id;
    peer := case when origin.caller_id = caller then origin.callee_id else origin.caller_id end;
  end if;
  select coalesce(array_agg(distinct id), '{}') into people
  from unnest(coalesce(p_user_ids, '{}') || case when peer is null then '{}'::uuid[] else array[peer] end) as id
  where id is not null and id <> caller;
  if cardinality(people) = 0 then
    raise exception 'Scegli chi invitare.' using errcode = '22023';
  end if;
  if cardinality(people) + 1 > private.call_room_limit() then
    return private.refusal('full');
  end if;
  if account is null then
    account := private.shared_account(caller, people[1], null);
  end if;
  if account is null or not private.is_account_member(account) then
    return private.refusal('not_member');
  end if;
  foreach person in array people loop
    if private.shared_account(caller, person, account) is null then
      return private.refusal('not_member');
    end if;
  end loop;
  insert into public.call_rooms (account_id, from_call_id, created_by)
  values (account, p_from_call_id, caller)
  returning * into room;
  insert into public.call_room_participants (room_id, user_id, status, invited_by)
  values (room.id, caller, 'joined', caller);
  insert into public.call_room_participants (room_id, user_id, status, invited_by, auto_join)
  select room.id, id, 'invited', caller, id is not distinct from peer from unnest(people) as id;
  return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
end
$$;

create function private.joined_active_room(p_room_id uuid, p_user uuid) returns public.call_rooms
language sql stable security definer set search_path = ''
as $$
  select r.* from public.call_rooms r
  join public.call_room_participants p on p.room_id = r.id and p.user_id = p_user and p.status = 'joined'
  where r.id = p_room_id and r.status = 'active' and private.is_account_member(r.account_id)
$$;

create function public.invite_to_group_call(p_room_id uuid, p_user_id uuid)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  room public.call_rooms;
  seat public.call_room_participants;
begin
  room := private.joined_active_room(p_room_id, caller);
  if room.id is null then
    return private.refusal('not_found');
  end if;
  if p_user_id is null or p_user_id = caller then
    return private.refusal('self');
  end if;
  if private.shared_account(caller, p_user_id, room.account_id) is null then
    return private.refusal('not_member');
  end if;
  perform 1 from public.call_rooms where id = room.id for update;
  select * into seat from public.call_room_participants where room_id = room.id and user_id = p_user_id;
  if seat.status in ('invited', 'joined') then
    return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
  end if;
  if private.call_room_seats(room.id) >= private.call_room_limit() then
    return private.refusal('full');
  end if;
  insert into public.call_room_participants (room_id, user_id, status, invited_by)
  values (room.id, p_user_id, 'invited', caller)
  on conflict (room_id, user_id) do update
    set status = 'invited', invited_by = caller, auto_join = false, sfu_session_id = null, tracks = '[]',
        presenting = false, mic_enabled = true, updated_at = now();
  return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
end
$$;

create function public.respond_group_call(p_room_id uuid, p_action text)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  room public.call_rooms;
  seat public.call_room_participants;
begin
  if p_action is null or p_action not in ('join', 'decline') then
    raise exception 'Dati non validi: p_action.' using errcode = '22023';
  end if;
  select r.* into room from public.call_rooms r where r.id = p_room_id and private.is_account_member(r.account_id);
  select * into seat from public.call_room_participants where room_id = p_room_id and user_id = caller for update;
  if room.id is null or seat.user_id is null then
    return private.refusal('not_found');
  end if;
  if room.status <> 'active' then
    return private.refusal('ended');
  end if;
  if seat.status = 'joined' and p_action = 'join' then
    return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
  end if;
  if seat.status <> 'invited' then
    return private.refusal('not_invited');
  end if;
  update public.call_room_participants
  set status = case when p_action = 'join' then 'joined' else 'declined' end, updated_at = now()
  where room_id = room.id and user_id = caller;
  return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
end
$$;

-- Leaves a room (no user named) or withdraws the invitation of someone still
-- invited; only people of the room may do either.
create function public.leave_group_call(p_room_id uuid, p_user_id uuid default null)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  target uuid := coalesce(p_user_id, caller);
  changed integer;
begin
  if not private.is_call_room_participant(p_room_id) then
    return private.refusal('not_found');
  end if;
  perform 1 from public.call_rooms where id = p_room_id for update;
  update public.call_room_participants
  set status = 'left', sfu_session_id = null, tracks = '[]', presenting = false, updated_at = now()
  where room_id = p_room_id and user_id = target
    and (case when target = caller then status in ('invited', 'joined') else status = 'invited' end);
  get diagnostics changed = row_count;
  if changed = 0 then
    return private.refusal(case when target = caller then 'not_in_room' else 'not_invited' end);
  end if;
  if not exists (select 1 from public.call_room_participants where room_id = p_room_id and status = 'joined') then
    update public.call_rooms set status = 'ended' where id = p_room_id;
    update public.call_room_participants set status = 'left', updated_at = now()
    where room_id = p_room_id and status = 'invited';
  end if;
  return jsonb_build_object('ok', true);
end
$$;

create function public.set_group_call_presenting(p_room_id uuid, p_presenting boolean)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
begin
  if private.joined_active_room(p_room_id, caller) is null then
    return private.refusal('not_found');
  end if;
  update public.call_room_participants set presenting = coalesce(p_presenting, false), updated_at = now()
  where room_id = p_room_id and user_id = caller;
  return jsonb_build_object('ok', true);
end
$$;

revoke execute on function
  private.expire_stale_calls(), private.call_row(public.calls), private.call_room_row(public.call_rooms),
  private.refusal(text), private.shared_account(uuid, uuid, uuid), private.is_in_call(uuid),
  private.call_room_seats(uuid), private.call_room_limit(), private.joined_active_room(uuid, uuid)
  from public, anon, authenticated;

revoke execute on function
  public.start_direct_call(uuid, boolean, uuid), public.respond_direct_call(uuid, text),
  public.end_direct_call(uuid, text), public.call_heartbeat(uuid[], uuid, uuid[]),
  public.create_group_call(uuid[], uuid, uuid), public.invite_to_group_call(uuid, uuid),
  public.respond_group_call(uuid, text), public.leave_group_call(uuid, uuid),
  public.set_group_call_presenting(uuid, boolean)
  from public, anon;
grant execute on function
  public.start_direct_call(uuid, boolean, uuid), public.respond_direct_call(uuid, text),
  public.end_direct_call(uuid, text), public.call_heartbeat(uuid[], uuid, uuid[]),
  public.create_group_call(uuid[], uuid, uuid), public.invite_to_group_call(uuid, uuid),
  public.respond_group_call(uuid, text), public.leave_group_call(uuid, uuid),
  public.set_group_call_presenting(uuid, boolean)
  to authenticated;
