-- The account backup file is imported as new projects in one transaction:
-- a project that fails takes the ones before it back with it, so an import
-- never leaves half an account behind.
--
-- A project with no rows is an empty project, both in a backup and in a
-- single project CSV import: the file format allows it, and refusing it in
-- one path but not the other made the same rows import differently.

-- One project of rows in the working account; no rows give an empty project.
create function private.create_project_from_rows(p_account_id uuid, p_caller uuid, p_name text, p_rows jsonb,
                                                 p_git_enabled boolean)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  created public.projects;
begin
  if jsonb_typeof(p_rows) is distinct from 'array' then
    raise exception 'Il CSV deve contenere almeno una riga di dati e ogni riga deve essere valida' using errcode = 'PR014';
  end if;
  if jsonb_array_length(p_rows) > 5000 or octet_length(p_rows::text) > 5242880 then
    raise exception 'I dati da importare superano il limite di 5 MB o 5000 righe' using errcode = 'PR007';
  end if;
  perform private.check_row_limits(p_rows, 'PR007', 'I dati da importare superano il limite di 5 MB o 5000 righe',
    'PR008', 'Il CSV supera il limite di 20000 dipendenze o di 20000 assegnazioni');
  created := private.insert_project(p_account_id, p_caller, private.checked_project_name(p_account_id, p_name),
    '{}', p_git_enabled);
  if jsonb_array_length(p_rows) > 0 then
    perform private.create_tasks_from_rows(created, p_rows, 0);
  end if;
  select * into created from public.projects where id = created.id;
  return created;
end
$$;

create or replace function public.import_project_csv(project_name text, p_rows jsonb, p_expected_account_id uuid,
                                                     p_git_enabled boolean default true)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
begin
  return private.create_project_from_rows(p_expected_account_id, caller, project_name, p_rows, p_git_enabled);
end
$$;

-- p_projects: [{name, description, rows}], at most 100. Every project is
-- created, or none is; the error names the project that failed (its 1-based
-- place in the file) in its detail.
create function public.import_account_backup(p_projects jsonb, p_expected_account_id uuid)
returns setof public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  entry jsonb;
  place bigint;
  created public.projects;
  failed_code text;
  failed_text text;
begin
  if jsonb_typeof(p_projects) is distinct from 'array' or jsonb_array_length(p_projects) = 0 then
    raise exception 'Nessun progetto da importare' using errcode = 'PR016';
  end if;
  if jsonb_array_length(p_projects) > 100 then
    raise exception 'Il file contiene troppi progetti (massimo 100)' using errcode = 'PR017';
  end if;
  for entry, place in select e, ord from jsonb_array_elements(p_projects) with ordinality as t(e, ord) loop
    if jsonb_typeof(entry) <> 'object' or jsonb_typeof(entry -> 'name') is distinct from 'string' then
      raise exception 'Uno o più progetti hanno un formato non valido' using errcode = 'PR018', detail = place::text;
    end if;
    begin
      created := private.create_project_from_rows(p_expected_account_id, caller, entry ->> 'name',
        entry -> 'rows', true);
    exception when others then
      get stacked diagnostics failed_code = returned_sqlstate, failed_text = message_text;
      -- Raising again ends the whole call, so the projects made so far go too.
      raise exception '%', failed_text using errcode = failed_code, detail = place::text;
    end;
    if jsonb_typeof(entry -> 'description') = 'string' then
      update public.projects set description = entry ->> 'description' where id = created.id
      returning * into created;
    end if;
    return next created;
  end loop;
end
$$;

revoke execute on function private.create_project_from_rows(uuid, uuid, text, jsonb, boolean) from public;
