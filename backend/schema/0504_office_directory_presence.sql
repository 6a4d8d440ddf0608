-- The office directory now knows who is present and in which room: a
-- person is online while one of their app presence sessions is alive, and
-- their room is the one of their newest open room session the caller may
-- see. p_room_id (a room id as text) keeps the people of that room.
create or replace function public.get_office_directory(
  p_account_id uuid,
  p_room_id text default null,
  p_query text default '',
  p_present_only boolean default false,
  p_limit integer default 50,
  p_offset integer default 0
) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  terms text := lower(btrim(coalesce(p_query, '')));
begin
  perform private.require_account_member(p_account_id);
  if p_limit is null or p_limit < 1 or p_limit > 500 or p_offset is null or p_offset < 0 then
    raise exception 'Dati non validi: p_limit, p_offset.' using errcode = 'PJ008';
  end if;
  return query
  with people as (
    select p.id, p.email, p.full_name, p.avatar, rs.room_id,
           exists (select 1 from public.office_presence_sessions s
                   where s.account_id = p_account_id and s.user_id = p.id and private.office_presence_alive(s)) as online,
           coalesce(ps.status, rs.status, 'online') as status
    from public.account_members m
    join public.profiles p on p.id = m.user_id
    left join private.office_visible_sessions(p_account_id) rs on rs.user_id = m.user_id
    left join public.office_person_statuses ps on ps.account_id = p_account_id and ps.user_id = m.user_id
    where m.account_id = p_account_id
  )
  select jsonb_build_object('id', people.id, 'email', people.email, 'full_name', people.full_name,
                            'avatar', people.avatar, 'online', people.online,
                            'status', case when people.online then people.status else 'offline' end,
                            'room_id', people.room_id)
  from people
  where (terms = ''
         or strpos(lower(coalesce(people.full_name, '')), terms) > 0
         or strpos(lower(coalesce(people.email, '')), terms) > 0)
    and (not coalesce(p_present_only, false) or people.online)
    and (p_room_id is null or people.room_id::text = p_room_id)
  order by lower(coalesce(nullif(btrim(people.full_name), ''), people.email)), people.id
  limit p_limit offset p_offset;
end
$$;
