-- Zone calls of the office floor: the people seated at one zone (a table, an
-- arcade corner, a lounge) share one call room named by the zone's key. A
-- person joins only the zone their own open room session sits in; the key
-- the caller sends is never taken on trust.

-- One open room per zone of an account.
create unique index call_rooms_open_zone_idx on public.call_rooms (account_id, zone_key)
  where status = 'active' and zone_key is not null;

-- The most people a zone room admits when the zone's capacity is not known.
create function private.zone_call_limit() returns integer
language sql immutable set search_path = '' as $$ select 13 $$;

create function public.join_zone_call(p_zone_key text, p_capacity integer default null)
returns jsonb
language plpgsql security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  session public.office_room_sessions;
  capacity integer := least(greatest(coalesce(nullif(round(p_capacity), 0), private.zone_call_limit()), 1),
                            private.zone_call_limit());
  room public.call_rooms;
  held integer;
begin
  if p_zone_key is null or p_zone_key !~ '^zone:[a-zA-Z0-9:_-]{1,64}$' then
    raise exception 'Dati non validi: p_zone_key.' using errcode = '22023';
  end if;
  if p_capacity is not null and p_capacity < 0 then
    raise exception 'Dati non validi: p_capacity.' using errcode = '22023';
  end if;
  select s.* into session from public.office_room_sessions s
  where s.user_id = caller and s.zone_id = substr(p_zone_key, 6) and private.office_session_open(s)
    and private.is_account_member(s.account_id)
  order by s.last_seen_at desc
  limit 1;
  if session.id is null then
    return private.refusal('not_in_zone');
  end if;
  insert into public.call_rooms (account_id, zone_key, created_by)
  values (session.account_id, p_zone_key, caller)
  on conflict (account_id, zone_key) where status = 'active' and zone_key is not null do nothing;
  select * into room from public.call_rooms
  where account_id = session.account_id and zone_key = p_zone_key and status = 'active'
  for update;
  if exists (select 1 from public.call_room_participants
             where room_id = room.id and user_id = caller and status = 'joined') then
    return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
  end if;
  -- Whoever no longer sits in the zone (moved away, or closed the app without leaving) gives up their place.
  update public.call_room_participants p
  set status = 'left', sfu_session_id = null, tracks = '[]', presenting = false, updated_at = now()
  where p.room_id = room.id and p.status = 'joined' and p.user_id <> caller
    and not exists (select 1 from public.office_room_sessions s
                    where s.user_id = p.user_id and s.account_id = room.account_id
                      and s.zone_id = substr(p_zone_key, 6) and private.office_session_open(s));
  select count(*) into held from public.call_room_participants where room_id = room.id and status = 'joined';
  if held >= capacity then
    return private.refusal('full');
  end if;
  -- A person is in one zone call at a time: the zone rooms they sat in before are left.
  update public.call_room_participants p
  set status = 'left', sfu_session_id = null, tracks = '[]', presenting = false, updated_at = now()
  from public.call_rooms r
  where r.id = p.room_id and r.zone_key is not null and r.id <> room.id and p.user_id = caller
    and p.status in ('invited', 'joined');
  update public.call_rooms r set status = 'ended'
  where r.zone_key is not null and r.status = 'active' and r.id <> room.id
    and exists (select 1 from public.call_room_participants p where p.room_id = r.id and p.user_id = caller)
    and not exists (select 1 from public.call_room_participants p where p.room_id = r.id and p.status = 'joined');
  insert into public.call_room_participants (room_id, user_id, status, invited_by)
  values (room.id, caller, 'joined', caller)
  on conflict (room_id, user_id) do update
    set status = 'joined', invited_by = caller, auto_join = false, sfu_session_id = null, tracks = '[]',
        presenting = false, mic_enabled = true, updated_at = now();
  return jsonb_build_object('ok', true, 'room', private.call_room_row(room));
end
$$;

revoke execute on function private.zone_call_limit() from public, anon, authenticated;
revoke execute on function public.join_zone_call(text, integer) from public, anon;
grant execute on function public.join_zone_call(text, integer) to authenticated;
