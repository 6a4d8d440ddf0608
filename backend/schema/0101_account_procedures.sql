-- Remote procedures of accounts, memberships, invitations and profiles.
-- Each checks its caller before it writes; refusals are Italian sentences
-- the web UI shows as they are.

-- The caller's accounts, each with the caller's own role in it. Row-level
-- security of the tables below applies to whoever reads the view.
create view public.my_accounts with (security_invoker = true) as
  select a.id, a.name, m.role, a.games_leaderboard_visible, a.created_at
  from public.accounts a
  join public.account_members m on m.account_id = a.id
  where m.user_id = auth.uid();

revoke all on public.my_accounts from anon, authenticated;
grant select on public.my_accounts to authenticated, service_role;

create function public.list_my_accounts() returns setof public.my_accounts
language sql stable security definer set search_path = ''
as $$
  select * from public.my_accounts
  where private.is_approved(auth.uid())
  order by created_at, id
$$;

create function public.ensure_my_profile() returns public.profiles
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := auth.uid();
  result public.profiles;
begin
  if caller is null then
    raise exception 'Autenticazione richiesta.' using errcode = '42501';
  end if;
  perform private.create_profile_for(caller);
  select * into result from public.profiles where id = caller;
  if not found then
    raise exception 'Utente non trovato.' using errcode = 'P0001';
  end if;
  return result;
end
$$;

create function public.switch_account(p_account_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  update public.profiles set current_account_id = p_account_id where id = caller;
end
$$;

create function public.create_account(p_name text) returns public.my_accounts
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  account_name text := btrim(coalesce(p_name, ''));
  account uuid;
begin
  if account_name = '' then
    raise exception 'Il nome dell''account è obbligatorio.' using errcode = 'P0001';
  end if;
  if length(account_name) > 100 then
    raise exception 'Il nome dell''account può avere al massimo 100 caratteri.' using errcode = 'P0001';
  end if;
  insert into public.accounts (name, created_by) values (account_name, caller) returning id into account;
  insert into public.account_members (account_id, user_id, role) values (account, caller, 'owner');
  update public.profiles set current_account_id = account where id = caller;
  return (select m from public.my_accounts m where m.id = account);
end
$$;

-- Invitations -------------------------------------------------------------------

-- Creates the invitation of an e-mail address to the caller's current
-- account, or renews the pending one (same token, new role, permissions and
-- expiry). Nobody can invite an owner or hand out rights they do not hold.
create function public.create_account_invite(p_email text, p_role text default 'member', p_permissions jsonb default null)
returns public.account_invites
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := private.require_current_account();
  caller uuid := auth.uid();
  invite_email text := lower(btrim(coalesce(p_email, '')));
  invite_role text := coalesce(nullif(btrim(p_role), ''), 'member');
  invite_permissions jsonb := private.normalize_permissions(p_permissions);
  caller_member public.account_members;
  result public.account_invites;
begin
  select * into caller_member from public.account_members where account_id = account and user_id = caller;
  if not 'account.invite' = any (private.effective_permissions(caller_member.role, caller_member.permissions)) then
    raise exception 'Non hai il permesso di invitare membri in questo account.' using errcode = '42501';
  end if;
  if invite_email !~ '^[^@\s]+@[^@\s]+\.[^@\s]+$' or length(invite_email) > 320 then
    raise exception 'Indirizzo email non valido.' using errcode = 'P0001';
  end if;
  if invite_role not in ('member', 'manager') then
    raise exception 'Ruolo non valido.' using errcode = 'P0001';
  end if;
  if not private.effective_permissions(invite_role, invite_permissions)
         <@ private.effective_permissions(caller_member.role, caller_member.permissions) then
    raise exception 'Non puoi concedere permessi che non hai.' using errcode = '42501';
  end if;
  if exists (
    select 1 from public.account_members m join auth.users u on u.id = m.user_id
    where m.account_id = account and lower(u.email) = invite_email
  ) then
    raise exception 'Questa persona fa già parte dell''account.' using errcode = 'P0001';
  end if;

  insert into public.account_invites (account_id, email, role, permissions, invited_by)
  values (account, invite_email, invite_role, invite_permissions, caller)
  on conflict (account_id, email) do update
    set role = excluded.role, permissions = excluded.permissions, invited_by = excluded.invited_by,
        expires_at = excluded.expires_at,
        -- an expired invitation gets a fresh token rather than reviving the old link
        token = case when public.account_invites.expires_at > now() then public.account_invites.token
                     else excluded.token end
  returning * into result;
  return result;
end
$$;

create function public.accept_account_invite(p_token text) returns public.my_accounts
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  invite public.account_invites;
  caller_email text;
begin
  select * into invite from public.account_invites
  where token = btrim(coalesce(p_token, '')) and expires_at > now()
  for update;
  if not found then
    raise exception 'Invito non valido o scaduto' using errcode = 'P0001';
  end if;
  select lower(email) into caller_email from auth.users where id = caller;
  if caller_email is distinct from invite.email then
    raise exception 'Questo invito è destinato a un altro indirizzo email.' using errcode = '42501';
  end if;

  insert into public.account_members (account_id, user_id, role, permissions)
  values (invite.account_id, caller, invite.role, invite.permissions)
  on conflict (account_id, user_id) do nothing;
  delete from public.account_invites where id = invite.id;
  update public.profiles set current_account_id = invite.account_id where id = caller;
  return (select m from public.my_accounts m where m.id = invite.account_id);
end
$$;

create function public.delete_account_invite(p_invite_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := private.require_current_account();
begin
  if not private.has_account_permission(account, 'account.invite') then
    raise exception 'Non hai il permesso di gestire gli inviti di questo account.' using errcode = '42501';
  end if;
  delete from public.account_invites where id = p_invite_id and account_id = account;
  if not found then
    raise exception 'Invito non trovato.' using errcode = 'P0001';
  end if;
end
$$;

-- Members -------------------------------------------------------------------------
-- Roles and permissions are the owner's to set, on other members only: the
-- owner's own row is fixed, so nobody can raise themselves.

create function private.require_owner_acting_on(p_user_id uuid) returns public.account_members
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := private.require_current_account();
  target public.account_members;
begin
  if not exists (select 1 from public.account_members
                 where account_id = account and user_id = auth.uid() and role = 'owner') then
    raise exception 'Solo il proprietario dell''account può gestire ruoli, permessi e membri.' using errcode = '42501';
  end if;
  select * into target from public.account_members
  where account_id = account and user_id = p_user_id
  for update;
  if not found then
    raise exception 'L''utente non fa parte dell''account.' using errcode = 'P0001';
  end if;
  if target.role = 'owner' then
    raise exception 'Il proprietario dell''account non può essere modificato.' using errcode = '42501';
  end if;
  return target;
end
$$;

create function public.set_account_member_role(p_user_id uuid, p_role text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  target public.account_members := private.require_owner_acting_on(p_user_id);
begin
  if p_role is null or p_role not in ('member', 'manager') then
    raise exception 'Ruolo non valido.' using errcode = 'P0001';
  end if;
  update public.account_members set role = p_role where id = target.id;
end
$$;

create function public.set_account_member_permissions(p_user_id uuid, p_permissions jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  target public.account_members := private.require_owner_acting_on(p_user_id);
begin
  update public.account_members set permissions = private.normalize_permissions(p_permissions)
  where id = target.id;
end
$$;

create function public.remove_account_member(p_user_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  target public.account_members := private.require_owner_acting_on(p_user_id);
begin
  delete from public.account_members where id = target.id;
  -- The removed user must not keep working in the account.
  update public.profiles set current_account_id = null
  where id = target.user_id and current_account_id = target.account_id;
end
$$;

-- Account settings ------------------------------------------------------------------

create function public.set_account_games_leaderboard(p_account_id uuid, p_visible boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  if not private.has_account_permission(p_account_id, 'account.write') then
    raise exception 'Non hai il permesso di modificare le impostazioni dell''account.' using errcode = '42501';
  end if;
  if p_visible is null then
    raise exception 'Valore non valido.' using errcode = 'P0001';
  end if;
  update public.accounts set games_leaderboard_visible = p_visible where id = p_account_id;
end
$$;

-- Who may call what -----------------------------------------------------------------

revoke all on function
  public.list_my_accounts(), public.ensure_my_profile(), public.switch_account(uuid),
  public.create_account(text), public.create_account_invite(text, text, jsonb),
  public.accept_account_invite(text), public.delete_account_invite(uuid),
  public.set_account_member_role(uuid, text), public.set_account_member_permissions(uuid, jsonb),
  public.remove_account_member(uuid), public.set_account_games_leaderboard(uuid, boolean)
  from public, anon;
grant execute on function
  public.list_my_accounts(), public.ensure_my_profile(), public.switch_account(uuid),
  public.create_account(text), public.create_account_invite(text, text, jsonb),
  public.accept_account_invite(text), public.delete_account_invite(uuid),
  public.set_account_member_role(uuid, text), public.set_account_member_permissions(uuid, jsonb),
  public.remove_account_member(uuid), public.set_account_games_leaderboard(uuid, boolean)
  to authenticated, service_role;
revoke execute on all functions in schema private from public;
