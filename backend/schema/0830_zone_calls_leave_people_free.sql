-- A seat in a zone call (the people at one table, corner or lounge talking
-- together) does not make a person busy: a direct call to them still rings,
-- and the zone call gives way to it once answered. Busy means a ringing or
-- active direct call, or a joined place in an active group room.
create or replace function private.is_in_call(p_user uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.calls
                 where status in ('ringing', 'active') and p_user in (caller_id, callee_id))
      or exists (select 1 from public.call_room_participants p
                 join public.call_rooms r on r.id = p.room_id
                 where p.user_id = p_user and p.status = 'joined' and r.status = 'active'
                   and r.zone_key is null)
$$;
