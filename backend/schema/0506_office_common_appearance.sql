-- The office's shared appearance (one row per account, written by office
-- administrators under the updated_at they read) and the people the floor
-- shows in the common area: present members who sit in no room or in a room
-- of kind "common".

create table public.office_common_appearance (
  account_id uuid primary key references public.accounts (id) on delete cascade,
  settings jsonb not null default '{}' check (jsonb_typeof(settings) = 'object' and length(settings::text) <= 20000),
  updated_at timestamptz not null default clock_timestamp()
);

-- Every write takes a new updated_at, so an update filtered on the value that
-- was read matches nothing once someone else saved in between.
create function private.office_common_appearance_stamp() returns trigger
language plpgsql
as $$
begin
  new.updated_at := clock_timestamp();
  return new;
end
$$;

create trigger office_common_appearance_stamp before insert or update on public.office_common_appearance
  for each row execute function private.office_common_appearance_stamp();

alter table public.office_common_appearance enable row level security;
revoke all on public.office_common_appearance from anon, authenticated;
grant select, insert, update (settings) on public.office_common_appearance to authenticated;
grant all on public.office_common_appearance to service_role;

create policy office_common_appearance_read on public.office_common_appearance for select to authenticated
  using (private.is_account_member(account_id));
create policy office_common_appearance_insert on public.office_common_appearance for insert to authenticated
  with check (private.office_is_admin(account_id));
create policy office_common_appearance_update on public.office_common_appearance for update to authenticated
  using (private.office_is_admin(account_id)) with check (private.office_is_admin(account_id));

do $$
begin
  if not exists (select from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public'
                 and tablename = 'office_common_appearance') then
    alter publication supabase_realtime add table public.office_common_appearance;
  end if;
end
$$;

create function public.get_office_common_people(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select jsonb_build_object('id', p.id, 'name', private.office_person_name(p.id), 'avatar', p.avatar,
                            'status', coalesce(ps.status, rs.status, 'online'), 'room_id', rs.room_id)
  from public.account_members m
  join public.profiles p on p.id = m.user_id
  left join private.office_visible_sessions(p_account_id) rs on rs.user_id = m.user_id
  left join public.office_rooms r on r.id = rs.room_id
  left join public.office_person_statuses ps on ps.account_id = p_account_id and ps.user_id = m.user_id
  where m.account_id = p_account_id
    and (rs.room_id is null or r.kind = 'common')
    and exists (select 1 from public.office_presence_sessions s
                where s.account_id = p_account_id and s.user_id = m.user_id and private.office_presence_alive(s))
  order by lower(private.office_person_name(p.id)), p.id;
end
$$;

-- For signed-in callers only.
revoke execute on function public.get_office_common_people(uuid) from public, anon;
grant execute on function public.get_office_common_people(uuid) to authenticated, service_role;
revoke execute on function private.office_common_appearance_stamp() from public, anon;
