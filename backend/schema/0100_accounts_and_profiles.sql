-- Accounts (teams), their members and invitations, and user profiles.
--
-- Rows are confined to the members of their account by row-level security.
-- Nothing that decides what a user may do (approval, role, permissions, the
-- account they work in) is writable by that user: those columns change only
-- through the procedures of 0101, which check the caller first.

-- Helpers that policies and procedures share. They live outside `public`
-- so the REST layer never offers them as remote procedures.
create schema if not exists private;
grant usage on schema private to authenticated, service_role;

-- Backend-wide settings an operator may change with SQL.
create table private.settings (
  key text primary key,
  value jsonb not null
);
-- New sign-ups are approved at once unless the operator turns this off
-- (then only invited e-mail addresses are approved; others wait).
insert into private.settings (key, value) values ('profiles.auto_approve', 'true');

-- Tables ---------------------------------------------------------------------

create table public.accounts (
  id uuid primary key default gen_random_uuid(),
  name text not null check (length(btrim(name)) between 1 and 100),
  games_leaderboard_visible boolean not null default false,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.account_members (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'member' check (role in ('owner', 'manager', 'member')),
  -- A list of permission names, or null for the role's defaults.
  permissions jsonb check (permissions is null or jsonb_typeof(permissions) = 'array'),
  created_at timestamptz not null default now(),
  unique (account_id, user_id)
);
create index account_members_user_idx on public.account_members (user_id);
-- One owner per account.
create unique index account_members_one_owner on public.account_members (account_id) where role = 'owner';

create table public.account_invites (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  email text not null check (email = lower(btrim(email)) and email like '%_@_%'),
  role text not null default 'member' check (role in ('manager', 'member')),
  permissions jsonb check (permissions is null or jsonb_typeof(permissions) = 'array'),
  token text not null unique
    default replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', ''),
  invited_by uuid references auth.users (id) on delete set null,
  expires_at timestamptz not null default now() + interval '7 days',
  created_at timestamptz not null default now(),
  unique (account_id, email)
);

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  email text,
  full_name text,
  avatar text,
  description text,
  locale text,
  status text not null default 'pending' check (status in ('pending', 'approved', 'suspended')),
  current_account_id uuid references public.accounts (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- Permission model -----------------------------------------------------------

create function private.all_permissions() returns text[]
language sql immutable
as $$
  select array['project.write', 'task.write', 'chat.write', 'account.write',
               'account.invite', 'agent.create', 'agent.write']
$$;

create function private.role_permissions(p_role text) returns text[]
language sql immutable
as $$
  select case p_role
    when 'owner' then private.all_permissions()
    when 'manager' then array['project.write', 'task.write', 'chat.write', 'account.write']
    when 'member' then array['task.write', 'chat.write']
    else array[]::text[]
  end
$$;

-- What a member may do: an owner everything; otherwise the known names of
-- the stored list when any remain, else the role's defaults.
create function private.effective_permissions(p_role text, p_permissions jsonb) returns text[]
language sql immutable
as $$
  select case
    when p_role = 'owner' then private.all_permissions()
    when listed.names <> '{}' then listed.names
    else private.role_permissions(p_role)
  end
  from (
    select coalesce(array_agg(distinct btrim(item) order by btrim(item)) filter (
             where btrim(item) = any (private.all_permissions())), '{}') as names
    from jsonb_array_elements_text(
      case when jsonb_typeof(p_permissions) = 'array' then p_permissions else '[]' end) as item
  ) as listed
$$;

-- Turns what a caller sends (a list of names, or an object of flags such as
-- {"account.invite": true}) into a stored list; unknown names are refused.
create function private.normalize_permissions(p_permissions jsonb) returns jsonb
language plpgsql immutable
as $$
declare
  names text[];
  unknown text;
begin
  if p_permissions is null or jsonb_typeof(p_permissions) = 'null' then
    return null;
  elsif jsonb_typeof(p_permissions) = 'array' then
    if exists (select 1 from jsonb_array_elements(p_permissions) as e where jsonb_typeof(e) <> 'string') then
      raise exception 'Permessi non validi.' using errcode = '22023';
    end if;
    select array_agg(distinct btrim(e)) into names from jsonb_array_elements_text(p_permissions) as e;
  elsif jsonb_typeof(p_permissions) = 'object' then
    select array_agg(distinct btrim(key)) into names
    from jsonb_each(p_permissions) where value = 'true'::jsonb;
  else
    raise exception 'Permessi non validi.' using errcode = '22023';
  end if;
  select name into unknown from unnest(coalesce(names, '{}')) as name
  where name <> all (private.all_permissions()) limit 1;
  if unknown is not null then
    raise exception 'Permesso sconosciuto: %', unknown using errcode = '22023';
  end if;
  return (select coalesce(jsonb_agg(p order by ord), '[]')
          from unnest(private.all_permissions()) with ordinality as a(p, ord)
          where p = any (coalesce(names, '{}')));
end
$$;

-- Caller checks ----------------------------------------------------------------
-- Security definer so that policies can ask without recursing into the
-- policies of the tables they read.

create function private.is_approved(p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.profiles where id = p_user_id and status = 'approved')
$$;

create function private.is_account_member(p_account_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.is_approved(auth.uid()) and exists (
    select 1 from public.account_members
    where account_id = p_account_id and user_id = auth.uid())
$$;

create function private.has_account_permission(p_account_id uuid, p_permission text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.is_approved(auth.uid()) and coalesce((
    select p_permission = any (private.effective_permissions(role, permissions))
    from public.account_members
    where account_id = p_account_id and user_id = auth.uid()), false)
$$;

-- Whether the caller and another user are members of one account.
create function private.shares_account_with(p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.is_approved(auth.uid()) and exists (
    select 1
    from public.account_members mine
    join public.account_members theirs on theirs.account_id = mine.account_id
    where mine.user_id = auth.uid() and theirs.user_id = p_user_id)
$$;

-- The signed-in, approved caller; raises otherwise.
create function private.require_approved_user() returns uuid
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := auth.uid();
begin
  if caller is null then
    raise exception 'Autenticazione richiesta.' using errcode = '42501';
  end if;
  if not private.is_approved(caller) then
    raise exception 'Il tuo account non è attivo.' using errcode = '42501';
  end if;
  return caller;
end
$$;

create function private.require_account_member(p_account_id uuid) returns uuid
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
begin
  if p_account_id is null or not exists (
    select 1 from public.account_members where account_id = p_account_id and user_id = caller
  ) then
    raise exception 'Non fai parte di questo account.' using errcode = '42501';
  end if;
  return caller;
end
$$;

-- The account the caller works in; the member procedures act on it.
create function private.require_current_account() returns uuid
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  account uuid;
begin
  select current_account_id into account from public.profiles where id = caller;
  if account is null then
    raise exception 'Nessun account selezionato.' using errcode = 'P0001';
  end if;
  perform private.require_account_member(account);
  return account;
end
$$;

-- Profiles follow the auth users -------------------------------------------------

create function private.initial_profile_status(p_email text) returns text
language sql stable security definer set search_path = ''
as $$
  select case
    when coalesce((select value = 'true'::jsonb from private.settings where key = 'profiles.auto_approve'), false)
      then 'approved'
    when exists (select 1 from public.account_invites
                 where email = lower(btrim(p_email)) and expires_at > now())
      then 'approved'
    else 'pending'
  end
$$;

-- Inserts the profile of a user unless it exists; the metadata only seeds
-- the user's own display fields, never anything that grants access.
create function private.create_profile_for(p_user_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$
  insert into public.profiles (id, email, full_name, locale, status)
  select u.id, u.email,
         nullif(btrim(coalesce(u.raw_user_meta_data ->> 'full_name', u.raw_user_meta_data ->> 'name')), ''),
         nullif(btrim(u.raw_user_meta_data ->> 'locale'), ''),
         private.initial_profile_status(u.email)
  from auth.users u
  where u.id = p_user_id
  on conflict (id) do nothing
$$;

create function private.on_auth_user_created() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  perform private.create_profile_for(new.id);
  return new;
end
$$;

create trigger on_auth_user_created
  after insert on auth.users
  for each row execute function private.on_auth_user_created();

create function private.on_auth_user_email_changed() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  update public.profiles set email = new.email, updated_at = now() where id = new.id;
  return new;
end
$$;

create trigger on_auth_user_email_changed
  after update of email on auth.users
  for each row when (old.email is distinct from new.email)
  execute function private.on_auth_user_email_changed();

create function private.touch_updated_at() returns trigger
language plpgsql
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

-- A second lock behind the column privileges below: should a later grant
-- open the whole row, API roles still change only the display fields.
create function private.keep_profile_access_fields() returns trigger
language plpgsql
as $$
begin
  if current_user in ('anon', 'authenticated')
     and (new.id, new.email, new.status, new.current_account_id, new.created_at)
         is distinct from (old.id, old.email, old.status, old.current_account_id, old.created_at) then
    raise exception 'Puoi modificare solo nome, descrizione, lingua e avatar del tuo profilo.'
      using errcode = '42501';
  end if;
  return new;
end
$$;

create trigger profiles_keep_access_fields before update on public.profiles
  for each row execute function private.keep_profile_access_fields();
create trigger profiles_touch before update on public.profiles
  for each row execute function private.touch_updated_at();
create trigger accounts_touch before update on public.accounts
  for each row execute function private.touch_updated_at();

-- Privileges -------------------------------------------------------------------
-- Reads go through the policies below; writes a user may make directly are
-- limited to the display fields of their own profile. Everything else
-- changes through the procedures.

revoke all on public.accounts, public.account_members, public.account_invites, public.profiles
  from anon, authenticated;
grant select on public.accounts, public.account_members, public.account_invites, public.profiles
  to authenticated;
grant update (full_name, description, locale, avatar) on public.profiles to authenticated;
grant all on public.accounts, public.account_members, public.account_invites, public.profiles
  to service_role;

alter table public.accounts enable row level security;
alter table public.account_members enable row level security;
alter table public.account_invites enable row level security;
alter table public.profiles enable row level security;

create policy accounts_read on public.accounts for select to authenticated
  using (private.is_account_member(id));

create policy account_members_read on public.account_members for select to authenticated
  using (private.is_account_member(account_id));

create policy account_invites_read on public.account_invites for select to authenticated
  using (expires_at > now() and private.has_account_permission(account_id, 'account.invite'));

-- The own row is readable whatever its status, so that a user who is not
-- approved learns it and is signed out.
create policy profiles_read on public.profiles for select to authenticated
  using (id = auth.uid() or private.shares_account_with(id));

create policy profiles_update_own on public.profiles for update to authenticated
  using (id = auth.uid()) with check (id = auth.uid());

-- Of the private helpers, only the checks that policies call are executable
-- by the API roles. (Functions are executable by everyone unless revoked, and
-- a per-schema default cannot take that away: each migration that adds
-- private functions ends with this revoke.)
revoke execute on all functions in schema private from public;
grant execute on function
  private.is_approved(uuid), private.is_account_member(uuid),
  private.has_account_permission(uuid, text), private.shares_account_with(uuid)
  to authenticated, service_role;
