-- The backup check runs the real import rules and writes nothing; account
-- skills may point at a skill installed on a computer.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');

select tests.allowed('alice', format($$select import_project_csv('Sito', '[]', %L)$$, tests.account('Alfa')),
  'alice has a project named Sito');

select is(tests.read_as('alice', format($$select check_account_backup(jsonb_build_array(
    jsonb_build_object('name', 'Nuovo', 'rows', '[{"external_id": "a", "name": "Analisi", "start_date": "2026-01-05", "end_date": "2026-01-06", "status": "backlog", "progress": 0, "color": "#000000"}]'::jsonb),
    jsonb_build_object('name', 'sito', 'rows', '[]'::jsonb),
    jsonb_build_object('name', 'Doppio', 'rows', '[{"external_id": "x", "name": "Uno", "start_date": "2026-01-05", "end_date": "2026-01-05", "status": "backlog", "progress": 0, "color": "#000000"},
      {"external_id": "x", "name": "Due", "start_date": "2026-01-05", "end_date": "2026-01-05", "status": "backlog", "progress": 0, "color": "#000000"}]'::jsonb),
    jsonb_build_object('name', 7, 'rows', '[]'::jsonb)), %L)::text$$, tests.account('Alfa')))::jsonb,
  '[{"code": "PR002", "message": "Nome già utilizzato", "project_index": 1},
    {"code": "PR015", "message": "Nel CSV lo stesso ID esterno compare in più righe", "project_index": 2},
    {"code": "PR018", "message": "Uno o più progetti hanno un formato non valido", "project_index": 3}]'::jsonb,
  'the check names every project the import would refuse, and passes the sound one');
select is((select string_agg(name, ',' order by name) from projects where account_id = tests.account('Alfa')),
  'Sito', 'the check leaves no project behind');
select is((select count(*)::int from tasks t join projects p on p.id = t.project_id
           where p.account_id = tests.account('Alfa')), 0, 'nor any task');

select tests.refused(who, format(q, tests.account('Alfa')), code, msg, label)
from (values
  ('bob', $$select check_account_backup('[{"name": "Bob", "rows": []}]', %L)$$, '42501',
   'Non hai i permessi per questa operazione', 'a member without project rights cannot check a backup'),
  ('alice', $$select check_account_backup('[]', %L)$$, 'PR016', 'Nessun progetto da importare',
   'an empty backup is refused')
) as t(who, q, code, msg, label);

select tests.allowed('alice', format($$insert into skills (account_id, created_by, slug, name, origin)
  values (%L, %L, 'pdf-tools', 'PDF tools', 'local')$$, tests.account('Alfa'), tests.uid('alice')),
  'an owner adds a reference to a skill installed on a computer');
select throws_ok(format($$insert into skills (user_id, created_by, slug, name, origin)
  values (%L, %L, 'mine', 'Mine', 'local')$$, tests.uid('alice'), tests.uid('alice')),
  '23514', null, 'a local reference belongs to an account');

select * from finish();
rollback;
