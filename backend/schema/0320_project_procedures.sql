-- Remote procedures of projects: creation and reuse, members and their task
-- rules, the column and merge checks, project chat and autopilot settings.
-- Each checks its caller before it writes (error codes: 0300).

-- Working account and project rows -------------------------------------------------

-- The caller works in p_expected_account_id and may create projects there.
create function private.require_project_creator(p_expected_account_id uuid) returns uuid
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  current_account uuid;
begin
  select current_account_id into current_account from public.profiles where id = caller;
  if p_expected_account_id is null or current_account is distinct from p_expected_account_id then
    raise exception 'L’account è cambiato durante l’operazione' using errcode = 'PR005';
  end if;
  if not private.has_account_permission(current_account, 'project.write') then
    raise exception 'Non hai i permessi per questa operazione' using errcode = '42501';
  end if;
  return caller;
end
$$;

-- A trimmed project name of 1-200 characters, not used by another project
-- of the account.
create function private.checked_project_name(p_account_id uuid, p_name text) returns text
language plpgsql stable security definer set search_path = ''
as $$
declare
  wanted text := btrim(coalesce(p_name, ''));
begin
  if length(wanted) not between 1 and 200 then
    raise exception 'Inserisci un nome da 1 a 200 caratteri' using errcode = 'PR001';
  end if;
  if exists (select 1 from public.projects p where p.account_id = p_account_id and lower(p.name) = lower(wanted)) then
    raise exception 'Nome già utilizzato' using errcode = 'PR002';
  end if;
  return wanted;
end
$$;

create function private.insert_project(p_account_id uuid, p_owner uuid, p_name text, p_settings jsonb,
                                       p_git_enabled boolean, p_start_date date default null)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  created public.projects;
  settings jsonb := coalesce(p_settings, '{}');
begin
  insert into public.projects (account_id, user_id, name, description, icon, context, git_enabled,
    git_conventions_enabled, git_primary_branch, release_enabled, changelog_enabled, start_date)
  values (p_account_id, p_owner, p_name, settings ->> 'description',
    coalesce(settings ->> 'icon', 'folder'), settings ->> 'context', coalesce(p_git_enabled, true),
    coalesce((settings ->> 'git_conventions_enabled')::boolean, false),
    coalesce(nullif(settings ->> 'git_primary_branch', ''), 'main'),
    coalesce((settings ->> 'release_enabled')::boolean, false),
    coalesce((settings ->> 'changelog_enabled')::boolean, false), p_start_date)
  returning * into created;
  insert into public.project_members (project_id, user_id, role) values (created.id, p_owner, 'owner');
  return created;
end
$$;

-- Whether the edges (from depends on to) contain a cycle: edges into nodes
-- that depend on nothing are removed until none is left to remove.
create function private.has_cycle(p_from text[], p_to text[]) returns boolean
language plpgsql volatile
as $$
declare
  removed integer;
begin
  create temporary table if not exists cycle_edges (a text, b text) on commit drop;
  truncate pg_temp.cycle_edges;
  insert into pg_temp.cycle_edges select * from unnest(p_from, p_to) as e(a, b) where a is not null and b is not null;
  loop
    delete from pg_temp.cycle_edges e where not exists (select 1 from pg_temp.cycle_edges x where x.a = e.b);
    get diagnostics removed = row_count;
    exit when removed = 0;
  end loop;
  return exists (select 1 from pg_temp.cycle_edges);
end
$$;

-- Rows of a project (the CSV row model: external_id, parent_external_id,
-- name, description, start_date, end_date, status, progress, color,
-- assignee_emails, dependency_external_ids; snapshots add sort_order, code,
-- difficulty, review_checklist, review_notes) become tasks of p_project,
-- dates moved by p_shift_days. All rows are checked before anything is
-- written; assignees are members of the project's account (they join the
-- project). Returns the number of tasks created.
create function private.create_tasks_from_rows(p_project public.projects, p_rows jsonb, p_shift_days integer)
returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  created_count integer;
  bad_email text;
begin
  if jsonb_typeof(p_rows) is distinct from 'array' or jsonb_array_length(p_rows) = 0
     or exists (select 1 from jsonb_array_elements(p_rows) r where jsonb_typeof(r) <> 'object'
                or btrim(coalesce(r ->> 'external_id', '')) = '' or btrim(coalesce(r ->> 'name', '')) = '') then
    raise exception 'Il CSV deve contenere almeno una riga di dati e ogni riga deve essere valida' using errcode = 'PR014';
  end if;

  create temporary table if not exists import_rows (
    ordinal integer, external_id text, parent_external_id text, name text, description text,
    start_date text, end_date text, status text, progress text, color text,
    assignee_emails text[], dependency_ids text[], sort_order integer, code boolean, difficulty text,
    review_checklist jsonb, review_notes text, task_id uuid
  ) on commit drop;
  truncate pg_temp.import_rows;
  insert into pg_temp.import_rows
  select ord, btrim(r ->> 'external_id'), nullif(btrim(coalesce(r ->> 'parent_external_id', '')), ''),
         r ->> 'name', nullif(r ->> 'description', ''), btrim(r ->> 'start_date'), btrim(r ->> 'end_date'),
         lower(btrim(coalesce(r ->> 'status', ''))), btrim(coalesce(r ->> 'progress', '0')), btrim(r ->> 'color'),
         coalesce((select array_agg(distinct lower(btrim(e))) from jsonb_array_elements_text(
                     case jsonb_typeof(r -> 'assignee_emails') when 'array' then r -> 'assignee_emails' else '[]' end) e
                   where btrim(e) <> ''), '{}'),
         coalesce((select array_agg(distinct btrim(d)) from jsonb_array_elements_text(
                     case jsonb_typeof(r -> 'dependency_external_ids') when 'array' then r -> 'dependency_external_ids' else '[]' end) d
                   where btrim(d) <> ''), '{}'),
         coalesce((r ->> 'sort_order')::integer, ord::integer - 1), coalesce((r ->> 'code')::boolean, false),
         case when r ->> 'difficulty' in ('low', 'medium', 'high') then r ->> 'difficulty' else 'medium' end,
         case jsonb_typeof(r -> 'review_checklist') when 'array' then r -> 'review_checklist' else '[]' end,
         coalesce(r ->> 'review_notes', ''), gen_random_uuid()
  from jsonb_array_elements(p_rows) with ordinality as t(r, ord);
  get diagnostics created_count = row_count;

  if (select count(distinct external_id) from pg_temp.import_rows) <> created_count then
    raise exception 'Nel CSV lo stesso ID esterno compare in più righe' using errcode = 'PR015';
  end if;
  if exists (select 1 from pg_temp.import_rows where
        start_date !~ '^\d{4}-\d{2}-\d{2}$' or end_date !~ '^\d{4}-\d{2}-\d{2}$'
        or to_char(to_date(start_date, 'YYYY-MM-DD'), 'YYYY-MM-DD') <> start_date
        or to_char(to_date(end_date, 'YYYY-MM-DD'), 'YYYY-MM-DD') <> end_date
        or end_date < start_date
        or status !~ '^[a-z][a-z0-9_]{0,62}$'
        or progress !~ '^\d{1,3}$' or progress::integer > 100
        or color !~ '^#[0-9a-fA-F]{6}$') then
    raise exception 'Controlla le date, lo stato e la percentuale di avanzamento delle attività nel CSV' using errcode = 'PR016';
  end if;
  if exists (select 1 from pg_temp.import_rows r where
        (r.parent_external_id is not null and (r.parent_external_id = r.external_id
           or not exists (select 1 from pg_temp.import_rows p where p.external_id = r.parent_external_id)))
        or exists (select 1 from unnest(r.dependency_ids) d
                   where d = r.external_id or not exists (select 1 from pg_temp.import_rows p where p.external_id = d))) then
    raise exception 'Un’attività padre o una dipendenza fa riferimento a un’attività assente' using errcode = 'PR017';
  end if;
  if private.has_cycle(array(select external_id from pg_temp.import_rows where parent_external_id is not null order by ordinal),
                       array(select parent_external_id from pg_temp.import_rows where parent_external_id is not null order by ordinal))
     or private.has_cycle(array(select r.external_id from pg_temp.import_rows r, unnest(r.dependency_ids) d order by r.ordinal, d),
                          array(select d from pg_temp.import_rows r, unnest(r.dependency_ids) d order by r.ordinal, d)) then
    raise exception 'La gerarchia delle attività o le dipendenze contengono un ciclo' using errcode = 'PR018';
  end if;
  select e into bad_email from pg_temp.import_rows r, unnest(r.assignee_emails) e
  where e !~ '^[^@\s]+@[^@\s]+\.[^@\s]+$' or not exists (
    select 1 from public.account_members m join auth.users u on u.id = m.user_id
    where m.account_id = p_project.account_id and lower(u.email) = e)
  limit 1;
  if bad_email is not null then
    raise exception 'Email assegnatario non valida' using errcode = 'PR006';
  end if;

  insert into public.tasks (id, account_id, project_id, user_id, task_number, name, description, status, progress,
    color, start_date, end_date, sort_order, code, difficulty, review_checklist, review_notes)
  select task_id, p_project.account_id, p_project.id, auth.uid(), p_project.last_task_number + ordinal, name,
         description, status, progress::integer, color, start_date::date + p_shift_days, end_date::date + p_shift_days,
         sort_order, code, difficulty, review_checklist, review_notes
  from pg_temp.import_rows order by ordinal;
  update public.projects set last_task_number = last_task_number + created_count where id = p_project.id;
  update public.tasks t set parent_task_id = p.task_id
  from pg_temp.import_rows r join pg_temp.import_rows p on p.external_id = r.parent_external_id
  where t.id = r.task_id;
  insert into public.task_dependencies (task_id, depends_on_task_id)
  select r.task_id, p.task_id from pg_temp.import_rows r, unnest(r.dependency_ids) d
  join pg_temp.import_rows p on p.external_id = d;
  insert into public.project_members (project_id, user_id)
  select distinct p_project.id, u.id from pg_temp.import_rows r, unnest(r.assignee_emails) e
  join auth.users u on lower(u.email) = e
  on conflict (project_id, user_id) do nothing;
  insert into public.task_assignees (task_id, user_id)
  select distinct r.task_id, u.id from pg_temp.import_rows r, unnest(r.assignee_emails) e
  join auth.users u on lower(u.email) = e;
  insert into public.task_board_states (task_id, account_id, project_id, column_id, sort_order)
  select task_id, p_project.account_id, p_project.id, status, sort_order from pg_temp.import_rows;
  return created_count;
end
$$;

-- The rows of a project's active tasks, in the row model above.
create function private.project_rows(p_project_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select coalesce(jsonb_agg(jsonb_build_object(
      'external_id', t.id, 'parent_external_id', t.parent_task_id, 'name', t.name,
      'description', t.description, 'start_date', t.start_date, 'end_date', t.end_date,
      'status', t.status, 'progress', t.progress, 'color', t.color, 'sort_order', t.sort_order,
      'code', t.code, 'difficulty', t.difficulty, 'review_checklist', t.review_checklist,
      'review_notes', t.review_notes,
      'assignee_emails', (select coalesce(jsonb_agg(lower(u.email) order by lower(u.email)), '[]')
                          from public.task_assignees a join auth.users u on u.id = a.user_id
                          where a.task_id = t.id and u.email is not null),
      'dependency_external_ids', (select coalesce(jsonb_agg(d.depends_on_task_id order by d.depends_on_task_id), '[]')
                                  from public.task_dependencies d where d.task_id = t.id
                                    and exists (select 1 from public.tasks x where x.id = d.depends_on_task_id
                                                and x.archived_at is null and x.work_context <> 'personal')))
    order by t.sort_order, t.id), '[]')
  from public.tasks t
  where t.project_id = p_project_id and t.archived_at is null and t.work_context <> 'personal'
    -- a parent that is archived is left out, and so is the link to it
$$;

create function private.project_settings(p_project public.projects) returns jsonb
language sql immutable
as $$
  select jsonb_build_object('description', p_project.description, 'icon', p_project.icon,
    'context', p_project.context, 'git_conventions_enabled', p_project.git_conventions_enabled,
    'git_primary_branch', p_project.git_primary_branch, 'release_enabled', p_project.release_enabled,
    'changelog_enabled', p_project.changelog_enabled)
$$;

-- Rows whose parent or dependency is not among them lose that link.
create function private.rows_without_dangling_links(p_rows jsonb) returns jsonb
language sql immutable
as $$
  select coalesce(jsonb_agg(r || jsonb_build_object(
      'parent_external_id', case when exists (select 1 from jsonb_array_elements(p_rows) p
                                              where p ->> 'external_id' = r ->> 'parent_external_id')
                                 then r -> 'parent_external_id' end,
      'dependency_external_ids', (select coalesce(jsonb_agg(d), '[]') from jsonb_array_elements_text(r -> 'dependency_external_ids') d
                                  where exists (select 1 from jsonb_array_elements(p_rows) p where p ->> 'external_id' = d)))
    order by ord), '[]')
  from jsonb_array_elements(p_rows) with ordinality as t(r, ord)
$$;

create function private.check_row_limits(p_rows jsonb, p_task_code text, p_task_text text,
                                         p_relations_code text, p_relations_text text)
returns void
language plpgsql immutable
as $$
begin
  if jsonb_array_length(p_rows) > 5000 then
    raise exception '%', p_task_text using errcode = p_task_code;
  end if;
  if (select coalesce(sum(jsonb_array_length(coalesce(r -> 'dependency_external_ids', '[]'))), 0) from jsonb_array_elements(p_rows) r) > 20000
     or (select coalesce(sum(jsonb_array_length(coalesce(r -> 'assignee_emails', '[]'))), 0) from jsonb_array_elements(p_rows) r) > 20000 then
    raise exception '%', p_relations_text using errcode = p_relations_code;
  end if;
end
$$;

-- Creation and reuse ---------------------------------------------------------------------

create function public.create_project(project_name text, project_description text, p_expected_account_id uuid,
                                      p_git_enabled boolean default true)
returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  created public.projects;
begin
  created := private.insert_project(p_expected_account_id, caller,
    private.checked_project_name(p_expected_account_id, project_name),
    jsonb_build_object('description', nullif(btrim(coalesce(project_description, '')), '')), p_git_enabled);
  return created.id;
end
$$;

create function public.duplicate_project(source_id uuid, new_name text, p_expected_account_id uuid)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  source public.projects;
  source_rows jsonb;
  created public.projects;
begin
  select * into source from public.projects where id = source_id and account_id = p_expected_account_id;
  if not found or not private.can_read_project(source.id) then
    raise exception 'Progetto non trovato' using errcode = 'PR003';
  end if;
  source_rows := private.project_rows(source.id);
  perform private.check_row_limits(source_rows, 'PR009', 'Il progetto supera il limite di 5000 attività per modello',
    'PR010', 'Il progetto supera il limite di 20000 dipendenze o di 20000 assegnazioni');
  created := private.insert_project(p_expected_account_id, caller,
    private.checked_project_name(p_expected_account_id, new_name), private.project_settings(source),
    source.git_enabled, source.start_date);
  if jsonb_array_length(source_rows) > 0 then
    perform private.create_tasks_from_rows(created, source_rows, 0);
  end if;
  select * into created from public.projects where id = created.id;
  return created;
end
$$;

create function public.save_project_template(source_id uuid, template_name text, template_description text,
                                             p_expected_account_id uuid)
returns public.project_templates
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  source public.projects;
  source_rows jsonb;
  wanted text := btrim(coalesce(template_name, ''));
  saved public.project_templates;
begin
  select * into source from public.projects where id = source_id and account_id = p_expected_account_id;
  if not found or not private.can_read_project(source.id) then
    raise exception 'Progetto non trovato' using errcode = 'PR003';
  end if;
  if length(wanted) not between 1 and 200 then
    raise exception 'Inserisci un nome da 1 a 200 caratteri' using errcode = 'PR001';
  end if;
  if exists (select 1 from public.project_templates t where t.account_id = p_expected_account_id and lower(t.name) = lower(wanted)) then
    raise exception 'Nome già utilizzato' using errcode = 'PR002';
  end if;
  if length(coalesce(template_description, '')) > 2000 then
    raise exception 'La descrizione del modello supera il limite di 2000 caratteri' using errcode = 'PR019';
  end if;
  source_rows := private.project_rows(source.id);
  if jsonb_array_length(source_rows) > 5000 then
    raise exception 'Il modello supera il limite di 5000 attività' using errcode = 'PR011';
  end if;
  if (select coalesce(sum(jsonb_array_length(r -> 'dependency_external_ids')), 0) from jsonb_array_elements(source_rows) r) > 20000 then
    raise exception 'Il modello supera il limite di 20000 dipendenze' using errcode = 'PR012';
  end if;
  insert into public.project_templates (account_id, name, description, content, created_by)
  values (p_expected_account_id, wanted, nullif(btrim(coalesce(template_description, '')), ''),
          jsonb_build_object('settings', private.project_settings(source), 'git_enabled', source.git_enabled,
                             'start_date', (select min(start_date) from public.tasks
                                            where project_id = source.id and archived_at is null),
                             'rows', source_rows),
          caller)
  returning * into saved;
  return saved;
end
$$;

create function public.create_project_from_template(template_id uuid, project_name text, project_start_date date,
                                                    p_expected_account_id uuid, p_git_enabled boolean default true)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  template public.project_templates;
  source_rows jsonb;
  created public.projects;
begin
  select * into template from public.project_templates t where t.id = template_id and t.account_id = p_expected_account_id;
  if not found then
    raise exception 'Modello non trovato' using errcode = 'PR004';
  end if;
  source_rows := private.rows_without_dangling_links(coalesce(template.content -> 'rows', '[]'));
  if project_start_date is null or jsonb_typeof(template.content -> 'rows') is distinct from 'array'
     or (jsonb_array_length(source_rows) > 0 and template.content ->> 'start_date' is null) then
    raise exception 'Controlla la data di inizio e i dati del modello' using errcode = 'PR013';
  end if;
  perform private.check_row_limits(source_rows, 'PR011', 'Il modello supera il limite di 5000 attività',
    'PR012', 'Il modello supera il limite di 20000 dipendenze');
  created := private.insert_project(p_expected_account_id, caller,
    private.checked_project_name(p_expected_account_id, project_name), template.content -> 'settings',
    p_git_enabled, project_start_date);
  if jsonb_array_length(source_rows) > 0 then
    begin
      perform private.create_tasks_from_rows(created, source_rows,
        project_start_date - (template.content ->> 'start_date')::date);
    exception when sqlstate 'PR006' then
      -- an assignee who left the account: the template's tasks come without assignees
      perform private.create_tasks_from_rows(created,
        (select jsonb_agg(r || '{"assignee_emails": []}') from jsonb_array_elements(source_rows) r),
        project_start_date - (template.content ->> 'start_date')::date);
    end;
  end if;
  select * into created from public.projects where id = created.id;
  return created;
end
$$;

create function public.import_project_csv(project_name text, p_rows jsonb, p_expected_account_id uuid,
                                          p_git_enabled boolean default true)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  created public.projects;
begin
  if jsonb_typeof(p_rows) is distinct from 'array' or jsonb_array_length(p_rows) = 0 then
    raise exception 'Il CSV deve contenere almeno una riga di dati e ogni riga deve essere valida' using errcode = 'PR014';
  end if;
  if jsonb_array_length(p_rows) > 5000 or octet_length(p_rows::text) > 5242880 then
    raise exception 'I dati da importare superano il limite di 5 MB o 5000 righe' using errcode = 'PR007';
  end if;
  perform private.check_row_limits(p_rows, 'PR007', 'I dati da importare superano il limite di 5 MB o 5000 righe',
    'PR008', 'Il CSV supera il limite di 20000 dipendenze o di 20000 assegnazioni');
  created := private.insert_project(p_expected_account_id, caller,
    private.checked_project_name(p_expected_account_id, project_name), '{}', p_git_enabled);
  perform private.create_tasks_from_rows(created, p_rows, 0);
  select * into created from public.projects where id = created.id;
  return created;
end
$$;

-- Only a project owner (or the account's owner) deletes a project.
create function public.delete_owned_project(p_project_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'read', true);
begin
  if not exists (select 1 from public.project_members
                 where project_id = project.id and user_id = auth.uid() and role = 'owner')
     and not exists (select 1 from public.account_members
                     where account_id = project.account_id and user_id = auth.uid() and role = 'owner') then
    raise exception 'Solo il proprietario del progetto può eliminarlo.' using errcode = '42501';
  end if;
  delete from public.projects where id = project.id;
end
$$;

-- Members -------------------------------------------------------------------------------------

create function public.add_project_member(p_project_id uuid, p_user_id uuid) returns public.project_members
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'manage', true);
  added public.project_members;
begin
  if p_user_id is null or not exists (select 1 from public.account_members
                                      where account_id = project.account_id and user_id = p_user_id) then
    raise exception 'L''utente non fa parte dell''account del progetto.' using errcode = 'PJ003';
  end if;
  insert into public.project_members (project_id, user_id, role) values (project.id, p_user_id, 'member')
  on conflict (project_id, user_id) do nothing
  returning * into added;
  if added.id is null then
    raise exception 'L''utente è già membro del progetto.' using errcode = 'PJ004';
  end if;
  return added;
end
$$;

-- The member row, with its project locked and the caller allowed to manage it.
create function private.require_managed_member(p_member_id uuid) returns public.project_members
language plpgsql volatile security definer set search_path = ''
as $$
declare
  member public.project_members;
begin
  perform private.require_approved_user();
  select * into member from public.project_members where id = p_member_id;
  if not found or not private.is_account_member(private.project_account(member.project_id)) then
    raise exception 'Membro del progetto non trovato.' using errcode = 'PJ002';
  end if;
  perform private.require_project(member.project_id, 'manage', true);
  select * into member from public.project_members where id = p_member_id for update;
  return member;
end
$$;

create function public.remove_project_member(p_member_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  member public.project_members := private.require_managed_member(p_member_id);
begin
  if not exists (select 1 from public.project_members where project_id = member.project_id and id <> member.id) then
    raise exception 'Non puoi rimuovere l''unico membro del progetto.' using errcode = 'PJ021';
  end if;
  if member.role = 'owner' and not exists (select 1 from public.project_members
      where project_id = member.project_id and id <> member.id and role = 'owner') then
    raise exception 'Il progetto deve avere almeno un proprietario.' using errcode = 'PJ005';
  end if;
  delete from public.project_members where id = member.id;
end
$$;

-- A project has one owner: making a member the owner makes the previous
-- owners members.
create function public.set_project_member_role(p_member_id uuid, p_role text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  member public.project_members := private.require_managed_member(p_member_id);
begin
  if p_role is null or p_role not in ('owner', 'member') then
    raise exception 'Ruolo non valido.' using errcode = 'PJ006';
  end if;
  if p_role = 'owner' then
    update public.project_members set role = 'member'
    where project_id = member.project_id and role = 'owner' and id <> member.id;
  elsif member.role = 'owner' and not exists (select 1 from public.project_members
      where project_id = member.project_id and id <> member.id and role = 'owner') then
    raise exception 'Il progetto deve avere almeno un proprietario.' using errcode = 'PJ005';
  end if;
  update public.project_members set role = p_role where id = member.id;
end
$$;

create function private.require_managed_member_of(p_project_id uuid, p_user_id uuid) returns public.project_members
language plpgsql volatile security definer set search_path = ''
as $$
declare
  member public.project_members;
begin
  perform private.require_project(p_project_id, 'manage', true);
  select * into member from public.project_members where project_id = p_project_id and user_id = p_user_id for update;
  if not found then
    raise exception 'Membro del progetto non trovato.' using errcode = 'PJ002';
  end if;
  return member;
end
$$;

create function public.set_project_member_column_permission(p_project_id uuid, p_user_id uuid, p_column text,
                                                            p_allowed boolean)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  member public.project_members := private.require_managed_member_of(p_project_id, p_user_id);
  column_key text := lower(btrim(coalesce(p_column, '')));
begin
  if p_allowed is null or not exists (select 1 from public.account_columns
      where account_id = private.project_account(p_project_id) and key = column_key) then
    raise exception 'Colonna non valida.' using errcode = 'PJ007';
  end if;
  update public.project_members
  set column_move_permissions = column_move_permissions || jsonb_build_object(column_key, p_allowed)
  where id = member.id;
end
$$;

-- One of the member's rule flags; p_flag is checked against the four names
-- before it becomes a column name.
create function private.set_project_member_flag(p_project_id uuid, p_user_id uuid, p_flag text, p_value boolean)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  member public.project_members := private.require_managed_member_of(p_project_id, p_user_id);
begin
  if p_flag is null or p_flag not in ('can_merge_primary', 'can_move_to_merge', 'task_approval_required',
                                      'task_ai_review_required') then
    raise exception 'Permesso non valido.' using errcode = 'PJ007';
  end if;
  if p_value is null then
    raise exception 'Dati non validi: %.', p_flag using errcode = 'PJ008';
  end if;
  execute format('update public.project_members set %I = $1 where id = $2', p_flag) using p_value, member.id;
end
$$;

create function public.set_project_member_merge_permission(p_project_id uuid, p_user_id uuid, p_permission text,
                                                           p_allowed boolean)
returns void
language sql volatile security definer set search_path = ''
as $$
  select private.set_project_member_flag(p_project_id, p_user_id,
    case when p_permission in ('can_merge_primary', 'can_move_to_merge') then p_permission end, p_allowed)
$$;

create function public.set_project_member_task_approval(p_project_id uuid, p_user_id uuid, p_required boolean)
returns void
language sql volatile security definer set search_path = ''
as $$ select private.set_project_member_flag(p_project_id, p_user_id, 'task_approval_required', p_required) $$;

create function public.set_project_member_task_ai_review(p_project_id uuid, p_user_id uuid, p_required boolean)
returns void
language sql volatile security definer set search_path = ''
as $$ select private.set_project_member_flag(p_project_id, p_user_id, 'task_ai_review_required', p_required) $$;

-- Whether the caller may move tasks of the project into the column: project
-- managers always; members by their column entry, else any column without a
-- merge on entry, and merge columns unless can_move_to_merge is false.
create function private.may_move_to_column(p_project_id uuid, p_column text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.can_manage_project(p_project_id) or coalesce((
    select coalesce((m.column_move_permissions ->> c.key)::boolean,
                    c.on_enter_action <> 'merge' or m.can_move_to_merge is distinct from false)
    from public.project_members m
    join public.account_columns c on c.account_id = private.project_account(p_project_id)
                                 and c.key = lower(btrim(p_column))
    where m.project_id = p_project_id and m.user_id = auth.uid()), false)
$$;

create function private.require_column_move(p_project_id uuid, p_column text) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if not exists (select 1 from public.account_columns
                 where account_id = private.project_account(p_project_id) and key = lower(btrim(coalesce(p_column, '')))) then
    raise exception 'Colonna non trovata.' using errcode = 'TK003';
  end if;
  if not private.may_move_to_column(p_project_id, p_column) then
    raise exception 'Non sei autorizzato a spostare i task in questa colonna' using errcode = '42501';
  end if;
end
$$;

create function public.check_project_column_permission(p_project_id uuid, p_column text) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_project(p_project_id, 'write');
  perform private.require_column_move(p_project_id, p_column);
end
$$;

-- The delivery commit a plan recorded for merging source into target: the
-- newest plan version whose base merge names that pair.
create function public.project_merge_source_head(p_project_id uuid, p_source text, p_target text) returns text
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_project(p_project_id);
  return (select base_merge ->> 'source_commit' from public.project_plans
          where project_id = p_project_id and base_merge ->> 'source' = p_source and base_merge ->> 'target' = p_target
          order by version desc limit 1);
end
$$;

-- Chat -----------------------------------------------------------------------------------------

-- At most 20 distinct mentioned users, kept only when they reach the project.
create function private.mentioned_members(p_project_id uuid, p_user_ids uuid[]) returns uuid[]
language sql stable security definer set search_path = ''
as $$
  select coalesce(array_agg(id order by first), '{}') from (
    select id, min(ord) as first from unnest(coalesce(p_user_ids, '{}')) with ordinality as u(id, ord)
    where id is not null and id <> auth.uid() and (
      exists (select 1 from public.project_members where project_id = p_project_id and user_id = u.id)
      or exists (select 1 from public.account_members m
                 where m.account_id = private.project_account(p_project_id) and m.user_id = u.id
                   and 'project.write' = any (private.effective_permissions(m.role, m.permissions))))
    group by id order by first limit 20) as kept
$$;

create function public.save_project_message(p_message_id uuid, p_project_id uuid, p_content text,
                                            p_mention_user_ids uuid[])
returns public.project_messages
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
  message_text text := btrim(coalesce(p_content, ''));
  mentions uuid[] := private.mentioned_members(p_project_id, p_mention_user_ids);
  saved public.project_messages;
  existing public.project_messages;
begin
  if not private.has_account_permission(project.account_id, 'chat.write') then
    raise exception 'Non hai il permesso di scrivere nella chat del progetto.' using errcode = '42501';
  end if;
  if message_text = '' or length(message_text) > 20000 then
    raise exception 'Il messaggio è vuoto.' using errcode = 'PJ015';
  end if;
  select * into existing from public.project_messages where id = p_message_id for update;
  if found then
    if existing.project_id <> project.id or existing.user_id is distinct from auth.uid() then
      raise exception 'Messaggio non trovato.' using errcode = 'PJ015';
    end if;
    update public.project_messages set content = message_text, mention_user_ids = mentions
    where id = existing.id returning * into saved;
  else
    insert into public.project_messages (id, project_id, user_id, content, mention_user_ids)
    values (coalesce(p_message_id, gen_random_uuid()), project.id, auth.uid(), message_text, mentions)
    returning * into saved;
  end if;
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id,
                                    project_message_id, title, body)
  select project.account_id, m, 'project_mention', 'project_message', saved.id, project.id, saved.id,
         project.name, left(message_text, 500)
  from unnest(mentions) m
  where not (m = any (coalesce(existing.mention_user_ids, '{}')));
  return saved;
end
$$;

-- Autopilot --------------------------------------------------------------------------------------

create function private.require_project_of_account(p_account_id uuid, p_project_id uuid, p_access text default 'read')
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, p_access);
begin
  if project.account_id is distinct from p_account_id then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  return project;
end
$$;

-- The people of the project and, once agents exist, the account's agents.
create function public.office_autopilot_options(p_account_id uuid, p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id);
  agents jsonb := '[]';
begin
  if to_regclass('public.agents') is not null then
    execute 'select coalesce(jsonb_agg(jsonb_build_object(''id'', id, ''name'', name, ''avatar'', avatar) order by name, id), ''[]'')
             from public.agents where account_id = $1'
      into agents using project.account_id;
  end if;
  return jsonb_build_object(
    'people', (select coalesce(jsonb_agg(jsonb_build_object('id', p.id, 'full_name', p.full_name, 'email', p.email,
                                                            'avatar', p.avatar) order by p.full_name, p.id), '[]')
               from public.project_members m join public.profiles p on p.id = m.user_id
               where m.project_id = project.id),
    'agents', agents);
end
$$;

create function public.office_autopilot_status(p_account_id uuid, p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id);
  rule public.office_autonomy_rules;
begin
  select * into rule from public.office_autonomy_rules
  where account_id = project.account_id and user_id = auth.uid() and project_id = project.id;
  return jsonb_build_object('project_id', project.id, 'enabled', coalesce(rule.enabled, false),
    'rules', coalesce(rule.rules, '{}'), 'assignee_id', rule.assignee_id, 'tester_agent_id', rule.tester_agent_id,
    'updated_at', rule.updated_at,
    'open_tasks', (select count(*) from public.tasks where project_id = project.id and archived_at is null
                   and work_context <> 'personal'));
end
$$;

create function public.office_save_autopilot(p_account_id uuid, p_project_id uuid, p_enabled boolean, p_rules jsonb,
                                             p_assignee_id uuid, p_tester_agent_id uuid)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id, 'write');
begin
  if p_enabled is null or (p_rules is not null and jsonb_typeof(p_rules) <> 'object') then
    raise exception 'Dati non validi: p_rules.' using errcode = 'PJ008';
  end if;
  insert into public.office_autonomy_rules (account_id, user_id, project_id, enabled, rules, assignee_id, tester_agent_id)
  values (project.account_id, auth.uid(), project.id, p_enabled, coalesce(p_rules, '{}'), p_assignee_id, p_tester_agent_id)
  on conflict (account_id, user_id, project_id) do update
    set enabled = excluded.enabled, rules = excluded.rules, assignee_id = excluded.assignee_id,
        tester_agent_id = excluded.tester_agent_id;
end
$$;

revoke execute on all functions in schema private from public;
-- Remote procedures are for signed-in callers only.
revoke execute on all functions in schema public from public, anon;
grant execute on all functions in schema public to authenticated, service_role;
