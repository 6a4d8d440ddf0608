-- The office directory: the people of an account as the search, the office
-- floor and call invitations list them. Presence lives in the account's
-- realtime channel, not here, so every person reads as offline with no room
-- until the office keeps presence in the database.
create function public.get_office_directory(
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
  if p_present_only or p_room_id is not null then
    return;
  end if;
  return query
  select jsonb_build_object('id', p.id, 'email', p.email, 'full_name', p.full_name, 'avatar', p.avatar,
                            'online', false, 'status', 'offline', 'room_id', null)
  from public.account_members m
  join public.profiles p on p.id = m.user_id
  where m.account_id = p_account_id
    and (terms = ''
         or strpos(lower(coalesce(p.full_name, '')), terms) > 0
         or strpos(lower(coalesce(p.email, '')), terms) > 0)
  order by lower(coalesce(nullif(btrim(p.full_name), ''), p.email)), p.id
  limit p_limit offset p_offset;
end
$$;

revoke execute on function public.get_office_directory(uuid, text, text, boolean, integer, integer) from public, anon;
grant execute on function public.get_office_directory(uuid, text, text, boolean, integer, integer) to authenticated;
