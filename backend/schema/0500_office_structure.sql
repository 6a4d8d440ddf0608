-- The office of an account: spaces (buildings) holding rooms, teams of
-- people and agents that are given access to spaces and rooms, the shared
-- room layouts (front-office grid cells and floor placements) and the
-- presentation documents (appearance, grid and furniture) of rooms and
-- spaces, each with a revision that every accepted save raises.
--
-- Every row carries its account, so that policies and the structure
-- revision need no joins. Writes go through the procedures of 0501, which
-- check the caller's rights; the API roles only read.
--
-- Error codes of the office procedures:
--   OF101 stale revision           OF102 not found
--   OF103 room archived            OF104 seat taken or zone full
--   OF105 seat not in the room     OF106 space still holds rooms
--   OF107 room session closed      OF108 invalid room placement

create table public.office_teams (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  name text not null check (length(btrim(name)) between 1 and 100),
  description text not null default '' check (length(description) <= 1000),
  color text check (color is null or color ~ '^#[0-9a-fA-F]{6}$'),
  logo_path text check (length(logo_path) <= 500),
  cover_path text check (length(cover_path) <= 500),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  archived_at timestamptz
);
create index office_teams_account_idx on public.office_teams (account_id, name, id);

create table public.office_team_members (
  team_id uuid not null references public.office_teams (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'member' check (role in ('owner', 'admin', 'member', 'viewer')),
  permissions jsonb not null default '[]' check (jsonb_typeof(permissions) = 'array'),
  created_at timestamptz not null default now(),
  primary key (team_id, user_id)
);
create index office_team_members_user_idx on public.office_team_members (user_id);

create table public.office_team_agents (
  team_id uuid not null references public.office_teams (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (team_id, agent_id)
);

create table public.office_team_projects (
  team_id uuid not null references public.office_teams (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (team_id, project_id)
);

create table public.office_spaces (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  name text not null check (length(btrim(name)) between 1 and 100),
  description text not null default '' check (length(description) <= 1000),
  access_mode text not null default 'account' check (access_mode in ('account', 'teams')),
  sort_order integer not null default 0,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index office_spaces_account_idx on public.office_spaces (account_id, sort_order);

-- Teams of a space: 'access' (may enter when the space is restricted) and
-- 'manager' (manages the space).
create table public.office_space_teams (
  space_id uuid not null references public.office_spaces (id) on delete cascade,
  team_id uuid not null references public.office_teams (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  relation text not null check (relation in ('access', 'manager')),
  primary key (space_id, team_id, relation)
);
create index office_space_teams_team_idx on public.office_space_teams (team_id);

create table public.office_rooms (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  space_id uuid not null references public.office_spaces (id) on delete restrict,
  name text not null check (length(btrim(name)) between 1 and 100),
  description text not null default '' check (length(description) <= 1000),
  kind text not null default 'work' check (kind in ('work', 'meeting', 'common')),
  access_mode text not null default 'inherit' check (access_mode in ('inherit', 'teams')),
  guest_access_enabled boolean not null default false,
  private_presence boolean not null default false,
  archived_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index office_rooms_space_idx on public.office_rooms (space_id);
create index office_rooms_account_idx on public.office_rooms (account_id);

-- Teams of a room: 'access' (may enter a restricted room), 'curator'
-- (furnishes it) and 'associated' (uses it: their agents and projects are
-- linked to the room).
create table public.office_room_teams (
  room_id uuid not null references public.office_rooms (id) on delete cascade,
  team_id uuid not null references public.office_teams (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  relation text not null check (relation in ('access', 'curator', 'associated')),
  primary key (room_id, team_id, relation)
);
create index office_room_teams_team_idx on public.office_room_teams (team_id);

create table public.office_room_grid_layouts (
  room_id uuid primary key references public.office_rooms (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  sort_order integer not null default 0,
  width integer not null default 1 check (width in (1, 2)),
  height integer not null default 1 check (height in (1, 2)),
  revision integer not null default 1,
  updated_at timestamptz not null default now()
);

create table public.office_room_isometric_layouts (
  room_id uuid primary key references public.office_rooms (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  x integer not null check (x % 100 = 0 and abs(x) <= 8000),
  y integer not null check (y % 100 = 0 and abs(y) <= 8000),
  width integer not null check (width % 100 = 0 and width between 200 and 10000),
  height integer not null check (height % 100 = 0 and height between 200 and 10000),
  rotation numeric not null default 0,
  revision integer not null default 1,
  updated_at timestamptz not null default now()
);

create table public.office_presentation_documents (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  room_id uuid references public.office_rooms (id) on delete cascade,
  space_id uuid references public.office_spaces (id) on delete cascade,
  kind text not null check (kind in ('appearance', 'grid', 'furniture')),
  value jsonb not null,
  revision integer not null default 1 check (revision > 0),
  updated_by uuid references auth.users (id) on delete set null,
  updated_at timestamptz not null default now(),
  check (num_nonnulls(room_id, space_id) = 1),
  check (kind <> 'furniture' or room_id is not null)
);
create unique index office_presentation_documents_room_kind
  on public.office_presentation_documents (room_id, kind) where room_id is not null;
create unique index office_presentation_documents_space_kind
  on public.office_presentation_documents (space_id, kind) where space_id is not null;
create index office_presentation_documents_account_idx on public.office_presentation_documents (account_id);

-- One row per account whose revision rises with every change of the office
-- structure or its documents: the web UI follows it through realtime and
-- reloads. Written by triggers only.
create table public.office_structure_revisions (
  account_id uuid primary key references public.accounts (id) on delete cascade,
  revision bigint not null default 0,
  updated_at timestamptz not null default now()
);

create function private.office_bump_structure(p_account_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$
  insert into public.office_structure_revisions (account_id, revision)
  select p_account_id, 1 where exists (select 1 from public.accounts where id = p_account_id)
  on conflict (account_id) do update
    set revision = public.office_structure_revisions.revision + 1, updated_at = now()
$$;

create function private.office_structure_changed() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  perform private.office_bump_structure(
    ((case when tg_op = 'DELETE' then to_jsonb(old) else to_jsonb(new) end) ->> 'account_id')::uuid);
  return null;
end
$$;

do $$
declare
  table_name text;
begin
  foreach table_name in array array['office_teams', 'office_team_members', 'office_team_agents',
    'office_team_projects', 'office_spaces', 'office_space_teams', 'office_rooms', 'office_room_teams',
    'office_room_grid_layouts', 'office_room_isometric_layouts', 'office_presentation_documents'] loop
    execute format('create trigger %I after insert or update or delete on public.%I
                    for each row execute function private.office_structure_changed()',
                   table_name || '_structure_changed', table_name);
  end loop;
  foreach table_name in array array['office_teams', 'office_spaces', 'office_rooms'] loop
    execute format('create trigger %I before update on public.%I
                    for each row execute function private.touch_updated_at()',
                   table_name || '_touch', table_name);
  end loop;
end
$$;

-- Rights ---------------------------------------------------------------------
-- Security definer so that policies and procedures can ask without
-- recursing into the policies of the tables they read.

-- Office administrators: the account's owner and members holding
-- "account.write" (managers unless their rights were narrowed).
create function private.office_is_admin(p_account_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$ select private.has_account_permission(p_account_id, 'account.write') $$;

-- A team member's effective permissions: owners and admins hold all six,
-- viewers only "team.view"; others their stored list (when it names a known
-- permission) plus "team.view", else "team.view".
create function private.office_team_permissions(p_role text, p_permissions jsonb) returns text[]
language sql immutable
as $$
  with known as (
    select array['team.view', 'team.members', 'team.agents', 'team.write', 'team.projects', 'office.layout'] as all_names
  ), listed as (
    select coalesce(array_agg(distinct value) filter (where value = any (known.all_names)), '{}') as names
    from known left join lateral jsonb_array_elements_text(
      case when jsonb_typeof(p_permissions) = 'array' then p_permissions else '[]' end) on true
    group by known.all_names
  )
  select case
    when p_role in ('owner', 'admin') then known.all_names
    when p_role = 'viewer' then array['team.view']
    when listed.names <> '{}' then array(select distinct unnest(listed.names || array['team.view']) order by 1)
    else array['team.view']
  end
  from known, listed
$$;

-- Whether the caller is a member of an unarchived team.
create function private.office_in_team(p_team_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.office_team_members m
    join public.office_teams t on t.id = m.team_id
    where m.team_id = p_team_id and m.user_id = auth.uid() and t.archived_at is null
      and private.is_account_member(t.account_id))
$$;

-- Whether the caller holds a team permission: office administrators and
-- the team's owners always do.
create function private.office_team_allows(p_team_id uuid, p_permission text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.office_teams t
    where t.id = p_team_id and private.is_account_member(t.account_id)
      and (private.office_is_admin(t.account_id)
           or (t.archived_at is null and exists (
                 select 1 from public.office_team_members m
                 where m.team_id = t.id and m.user_id = auth.uid()
                   and (m.role = 'owner' or p_permission = any (private.office_team_permissions(m.role, m.permissions)))))))
$$;

create function private.office_team_owns(p_team_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.office_teams t
    where t.id = p_team_id and private.is_account_member(t.account_id)
      and (private.office_is_admin(t.account_id)
           or exists (select 1 from public.office_team_members m
                      where m.team_id = t.id and m.user_id = auth.uid() and m.role = 'owner')))
$$;

create function private.office_space_access(p_space_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.office_spaces s
    where s.id = p_space_id and private.is_account_member(s.account_id)
      and (s.access_mode = 'account' or private.office_is_admin(s.account_id)
           or exists (select 1 from public.office_space_teams st
                      where st.space_id = s.id and st.relation = 'access' and private.office_in_team(st.team_id))))
$$;

create function private.office_space_manage(p_space_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.office_spaces s
    where s.id = p_space_id and private.is_account_member(s.account_id)
      and (private.office_is_admin(s.account_id)
           or exists (select 1 from public.office_space_teams st
                      where st.space_id = s.id and st.relation = 'manager'
                        and private.office_in_team(st.team_id)
                        and private.office_team_allows(st.team_id, 'office.layout'))))
$$;

-- Whether the caller is entitled to the room (ignoring whether it is
-- archived): the room's space is open to them and, for a restricted room,
-- they belong to one of its teams. Administrators always are.
create function private.office_room_entitled(p_room_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.office_rooms r
    where r.id = p_room_id and private.office_space_access(r.space_id)
      and (r.access_mode = 'inherit' or private.office_is_admin(r.account_id)
           or exists (select 1 from public.office_room_teams rt
                      where rt.room_id = r.id and rt.relation = 'access' and private.office_in_team(rt.team_id))))
$$;

create function private.office_room_can_enter(p_room_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.office_room_entitled(p_room_id)
    and exists (select 1 from public.office_rooms where id = p_room_id and archived_at is null)
$$;

create function private.office_room_manage(p_room_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$ select private.office_space_manage((select space_id from public.office_rooms where id = p_room_id)) $$;

create function private.office_room_curate(p_room_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.office_room_manage(p_room_id)
    or (private.office_room_entitled(p_room_id) and exists (
          select 1 from public.office_room_teams rt
          where rt.room_id = p_room_id and rt.relation = 'curator' and private.office_in_team(rt.team_id)))
$$;

revoke execute on function private.office_is_admin(uuid), private.office_team_permissions(text, jsonb),
  private.office_in_team(uuid), private.office_team_allows(uuid, text), private.office_team_owns(uuid),
  private.office_space_access(uuid), private.office_space_manage(uuid), private.office_room_entitled(uuid),
  private.office_room_can_enter(uuid), private.office_room_manage(uuid), private.office_room_curate(uuid),
  private.office_bump_structure(uuid), private.office_structure_changed()
  from public, anon;
grant execute on function private.office_is_admin(uuid), private.office_team_permissions(text, jsonb),
  private.office_in_team(uuid), private.office_team_allows(uuid, text), private.office_team_owns(uuid),
  private.office_space_access(uuid), private.office_space_manage(uuid), private.office_room_entitled(uuid),
  private.office_room_can_enter(uuid), private.office_room_manage(uuid), private.office_room_curate(uuid)
  to authenticated, service_role;

-- Row-level security: the account's members read; spaces and rooms only
-- where the space is open to them. Nothing is written directly.
do $$
declare
  table_name text;
begin
  foreach table_name in array array['office_teams', 'office_team_members', 'office_team_agents',
    'office_team_projects', 'office_spaces', 'office_space_teams', 'office_rooms', 'office_room_teams',
    'office_room_grid_layouts', 'office_room_isometric_layouts', 'office_presentation_documents',
    'office_structure_revisions'] loop
    execute format('alter table public.%I enable row level security', table_name);
    execute format('revoke all on public.%I from anon, authenticated', table_name);
    execute format('grant select on public.%I to authenticated', table_name);
    execute format('grant all on public.%I to service_role', table_name);
  end loop;
end
$$;

create policy office_teams_read on public.office_teams for select to authenticated
  using (private.is_account_member(account_id));
create policy office_team_members_read on public.office_team_members for select to authenticated
  using (private.is_account_member(account_id));
create policy office_team_agents_read on public.office_team_agents for select to authenticated
  using (private.is_account_member(account_id));
create policy office_team_projects_read on public.office_team_projects for select to authenticated
  using (private.is_account_member(account_id));
create policy office_spaces_read on public.office_spaces for select to authenticated
  using (private.office_space_access(id));
create policy office_space_teams_read on public.office_space_teams for select to authenticated
  using (private.office_space_access(space_id));
create policy office_rooms_read on public.office_rooms for select to authenticated
  using (private.office_space_access(space_id));
create policy office_room_teams_read on public.office_room_teams for select to authenticated
  using (private.office_space_access((select space_id from public.office_rooms where id = room_id)));
create policy office_room_grid_layouts_read on public.office_room_grid_layouts for select to authenticated
  using (private.is_account_member(account_id));
create policy office_room_isometric_layouts_read on public.office_room_isometric_layouts for select to authenticated
  using (private.is_account_member(account_id));
create policy office_presentation_documents_read on public.office_presentation_documents for select to authenticated
  using (private.is_account_member(account_id));
create policy office_structure_revisions_read on public.office_structure_revisions for select to authenticated
  using (private.is_account_member(account_id));

do $$
declare
  table_name text;
begin
  foreach table_name in array array['office_structure_revisions', 'office_teams', 'office_team_members',
    'office_team_agents', 'office_team_projects'] loop
    if not exists (select from pg_publication_tables
                   where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = table_name) then
      execute format('alter publication supabase_realtime add table public.%I', table_name);
    end if;
  end loop;
end
$$;
