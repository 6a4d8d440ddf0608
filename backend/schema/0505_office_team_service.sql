-- The office teams service as the calendar and the office call it: teams of
-- the caller's current account, their members (with team roles and
-- permissions), agents and projects. The rights are those of the office
-- structure procedures (0501), which these share.

create function private.office_team_json(p_team_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object('id', t.id, 'account_id', t.account_id, 'name', t.name, 'description', t.description,
                            'color', t.color, 'logo_path', t.logo_path, 'cover_path', t.cover_path,
                            'created_by', t.created_by, 'created_at', t.created_at, 'updated_at', t.updated_at,
                            'archived_at', t.archived_at)
  from public.office_teams t where t.id = p_team_id
$$;

-- The team is read in a statement of its own, so that it sees the write.
create function public.create_office_team(p_name text, p_description text default '') returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team uuid := public.office_save_team(private.require_current_account(), null, p_name, p_description);
begin
  return private.office_team_json(team);
end
$$;

create function public.update_office_team(p_team_id uuid, p_name text, p_description text default '') returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team public.office_teams := private.office_require_team(p_team_id);
begin
  perform public.office_save_team(team.account_id, team.id, p_name, p_description);
  return private.office_team_json(team.id);
end
$$;

create function public.archive_office_team(p_team_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ select public.office_archive_team(p_team_id) $$;

-- A stored permission list: known names only, in their canonical order.
create function private.office_clean_team_permissions(p_permissions jsonb) returns jsonb
language plpgsql immutable
as $$
declare
  known text[] := array['team.view', 'team.members', 'team.agents', 'team.write', 'team.projects', 'office.layout'];
begin
  if p_permissions is null or jsonb_typeof(p_permissions) = 'null' then
    return '[]';
  end if;
  if jsonb_typeof(p_permissions) <> 'array'
     or exists (select 1 from jsonb_array_elements(p_permissions) as e
                where jsonb_typeof(e) <> 'string' or e #>> '{}' <> all (known)) then
    raise exception 'Dati non validi: permessi del team.' using errcode = '22023';
  end if;
  return (select coalesce(jsonb_agg(name order by ord), '[]') from unnest(known) with ordinality as k(name, ord)
          where p_permissions ? name);
end
$$;

create function public.set_office_team_member_permissions(p_team_id uuid, p_user_id uuid, p_permissions jsonb)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team public.office_teams := private.office_require_team(p_team_id);
  cleaned jsonb := private.office_clean_team_permissions(p_permissions);
begin
  if team.archived_at is not null or not private.office_team_allows(team.id, 'team.members') then
    perform private.office_denied();
  end if;
  update public.office_team_members set permissions = cleaned where team_id = team.id and user_id = p_user_id;
  if not found then
    raise exception 'La persona non fa parte del team.' using errcode = 'OF102';
  end if;
end
$$;

create function public.add_office_team_member(p_team_id uuid, p_user_id uuid, p_role text default 'member',
                                              p_permissions jsonb default null) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform public.office_set_team_member(p_team_id, p_user_id, coalesce(p_role, 'member'));
  if p_permissions is not null then
    perform public.set_office_team_member_permissions(p_team_id, p_user_id, p_permissions);
  end if;
end
$$;

create function public.set_office_team_member_role(p_team_id uuid, p_user_id uuid, p_role text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  if p_role is null then
    raise exception 'Dati non validi: ruolo nel team.' using errcode = '22023';
  end if;
  if not exists (select 1 from public.office_team_members where team_id = p_team_id and user_id = p_user_id) then
    raise exception 'La persona non fa parte del team.' using errcode = 'OF102';
  end if;
  perform public.office_set_team_member(p_team_id, p_user_id, p_role);
end
$$;

create function public.remove_office_team_member(p_team_id uuid, p_user_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ select public.office_set_team_member(p_team_id, p_user_id, null) $$;

create function public.add_office_team_agent(p_team_id uuid, p_agent_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ select public.office_set_team_agent(p_team_id, p_agent_id, true) $$;

create function public.remove_office_team_agent(p_team_id uuid, p_agent_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ select public.office_set_team_agent(p_team_id, p_agent_id, false) $$;

create function private.office_set_team_project(p_team_id uuid, p_project_id uuid, p_linked boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team public.office_teams := private.office_require_team(p_team_id);
begin
  if team.archived_at is not null or not private.office_team_allows(team.id, 'team.projects') then
    perform private.office_denied();
  end if;
  if not exists (select 1 from public.projects where id = p_project_id and account_id = team.account_id) then
    raise exception 'Progetto non trovato.' using errcode = 'OF102';
  end if;
  if p_linked then
    insert into public.office_team_projects (team_id, account_id, project_id) values (team.id, team.account_id, p_project_id)
    on conflict do nothing;
  else
    delete from public.office_team_projects where team_id = team.id and project_id = p_project_id;
  end if;
end
$$;

create function public.add_office_team_project(p_team_id uuid, p_project_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ select private.office_set_team_project(p_team_id, p_project_id, true) $$;

create function public.remove_office_team_project(p_team_id uuid, p_project_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ select private.office_set_team_project(p_team_id, p_project_id, false) $$;

revoke execute on function private.office_team_json(uuid), private.office_clean_team_permissions(jsonb),
  private.office_set_team_project(uuid, uuid, boolean) from public, anon;
select private.open_to_members(
  'create_office_team(text, text)', 'update_office_team(uuid, text, text)', 'archive_office_team(uuid)',
  'set_office_team_member_permissions(uuid, uuid, jsonb)', 'add_office_team_member(uuid, uuid, text, jsonb)',
  'set_office_team_member_role(uuid, uuid, text)', 'remove_office_team_member(uuid, uuid)',
  'add_office_team_agent(uuid, uuid)', 'remove_office_team_agent(uuid, uuid)',
  'add_office_team_project(uuid, uuid)', 'remove_office_team_project(uuid, uuid)');
