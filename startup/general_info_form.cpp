/*
 * Builds the patient general information form inside the main window, fills it from app()'s
 * patient fields and reads it back as PatientInfoValues. Every field is registered with the main
 * window under its object name and found again by that name through field(). The builder, the
 * filler and the reader must therefore use the same names. Each date box keeps what it showed when
 * filled in the filledDate property, and the reader reports a date only when it differs.
 * shownValues holds what was read at the last fill or MarkGeneralInfoFormShown, and
 * ShownGeneralInfoForm returns it.
 */
#include "startup/general_info_form.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/text/text.h"
#include "platform/ui/edit_boxes.h"
#include "startup/app_state.h"
#include "startup/main_window.h"
#include "startup/patient_selection.h"

namespace {

// Null when there is no main window or no unit of that name. The helpers below use the result
// directly, so each name they pass must be a registered unit.
template <class T>
T* field(const char* name) {
  MainWindow* w = mainWindow();
  return w ? w->unitAs<T>(QString::fromUtf8(name)) : nullptr;
}

// currentText also gives what was typed into an editable box that lists no such item.
QString comboText(const char* name) { return field<QComboBox>(name)->currentText(); }
QString editText(const char* name) { return field<QLineEdit>(name)->text(); }

const char* const kFilledDate = "filledDate";

// What the form showed when it was filled or saved.
PatientInfoValues shownValues;

// The box's date when the user changed it since the form was filled.
std::optional<QDateTime> changedDate(const char* name) {
  auto* box = field<QDateTimeEdit>(name);
  // A box still showing what the filler stamped yields no date, so an untouched date is not
  // written.
  if (box->dateTime() == box->property(kFilledDate).toDateTime()) return std::nullopt;
  return wb::shownDateTime(box);
}

// Makes `box` list `text` alone, chosen. A box that does so already is left
// as it is: filled again, it would choose anew and be laid out again, on every
// choice of a patient of the same doctor.
void showAlone(QComboBox* box, const QString& text) {
  // The box already lists this text alone and has it chosen, so it is left as it is.
  if (box->count() == 1 && box->currentIndex() == 0 && box->itemText(0) == text) return;
  box->clear();
  box->addItem(text);
  box->setCurrentIndex(0);
}

}  // namespace

void BuildGeneralInfoForm(MainWindow& window, QFrame* frame) {
  frame->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(frame);
  // The right margin keeps the fields clear of the assistant strip, which the
  // layout lays over the record frame's right edge.
  grid->setContentsMargins(24, 20, 44, 20);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);

  auto* heading = new QLabel(QStringLiteral("患者一般信息"), frame);
  QFont hf = heading->font();
  hf.setPointSize(hf.pointSize() + 4);
  hf.setBold(true);
  heading->setFont(hf);
  grid->addWidget(heading, 0, 0, 1, 6);

  // Names the widget and registers it with the window, which is what lets field() find it later.
  auto reg = [&](QWidget* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    window.registerUnit(w);
    return w;
  };
  auto edit = [&](const char* name) { return reg(new QLineEdit(frame), name); };
  auto combo = [&](const char* name, const QStringList& items, bool editable = true) {
    auto* c = new QComboBox(frame);
    c->setEditable(editable);
    c->addItems(items);
    // No item is chosen at first, so an editable box starts blank.
    c->setCurrentIndex(-1);
    return reg(c, name);
  };
  auto date = [&](const char* name, const QString& format) {
    auto* d = new QDateTimeEdit(frame);
    d->setDisplayFormat(format);
    d->setCalendarPopup(true);
    // The empty date is the lowest value, and the special value text shows that lowest value as a
    // blank.
    d->setMinimumDateTime(wb::emptyDate());
    // A date the record does not hold shows as blank, not as the year 100.
    d->setSpecialValueText(QStringLiteral(" "));
    return reg(d, name);
  };

  // Three label/field pairs a row; every field is labelled with its column's name.
  const struct {
    const char* label;
    QWidget* widget;
  } cells[] = {
      {"姓名", edit("姓名框")},
      {"性别", combo("性别组合框", {QStringLiteral("男"), QStringLiteral("女")})},
      {"年龄", edit("年龄框")},
      {"出生日期", date("出生日期框", QStringLiteral("yyyy-MM-dd"))},
      {"身份证号", edit("身份证号框")},
      {"职业", edit("职业框")},
      {"住院号", edit("住院号框")},
      {"床号", edit("床号框")},
      {"病室", edit("病室框")},
      {"入院日期", date("入院日期框", QStringLiteral("yyyy-MM-dd HH:mm"))},
      {"科室", combo("科室组合框", {}, false)},
      {"主管医生", combo("主管医生组合框", {}, false)},
      {"医疗证号", edit("医疗证号框")},
      {"联系电话", edit("联系电话框")},
      {"联系人", edit("联系人框")},
      {"患者关系", edit("患者关系框")},
      {"体温", edit("体温框")},
      {"脉搏", edit("脉搏框")},
      {"呼吸", edit("呼吸框")},
      {"血压", edit("血压框")},
  };
  int i = 0;
  for (const auto& c : cells) {
    // Three pairs per row, label in an even column and field after it: cell 4 goes to row 2, label
    // in column 2, field in column 3; the 20 cells fill rows 1 to 7.
    const int row = 1 + i / 3, col = (i % 3) * 2;
    grid->addWidget(new QLabel(QString::fromUtf8(c.label) + QStringLiteral("："), frame), row, col);
    grid->addWidget(c.widget, row, col + 1);
    ++i;
  }
  // (i + 2) / 3 rounds up to whole rows: with 20 cells the wide rows start at row 1 + 7 = 8.
  int row = 1 + (i + 2) / 3;
  const struct {
    const char* label;
    QWidget* widget;
  } wide[] = {
      {"家庭住址", edit("家庭住址框")},
      {"诊断", combo("诊断组合框", {})},
      {"主诉", combo("主诉组合框", {})},
  };
  for (const auto& c : wide) {
    grid->addWidget(new QLabel(QString::fromUtf8(c.label) + QStringLiteral("："), frame), row, 0);
    // The wide fields span the five columns after their label.
    grid->addWidget(c.widget, row, 1, 1, 5);
    ++row;
  }
  auto* save = new QPushButton(QStringLiteral("修  改"), frame);
  reg(save, "修改按钮");
  grid->addWidget(save, row, 5);
  // The stretch row below the button keeps the rows packed at the top.
  grid->setRowStretch(row + 1, 1);
  // Only the field columns (1, 3, 5) share any extra width; the label columns keep their natural
  // size.
  for (int c = 1; c < 6; c += 2) grid->setColumnStretch(c, 1);
  QObject::connect(save, &QPushButton::clicked, frame, [] { SavePatientInfo(); });
}

void FillGeneralInfoForm() {
  if (!mainWindow()) return;
  const AppState& s = app();
  auto setDate = [](const char* name, const QString& text) {
    // Text that gives no valid date shows as the empty date, which reads as blank.
    const QDateTime d = wb::ToDateTime(text);
    auto* box = field<QDateTimeEdit>(name);
    box->setDateTime(d.isValid() ? d : wb::emptyDate());
    // What the box showed when filled: only a date the user changed is written.
    box->setProperty(kFilledDate, box->dateTime());
  };
  setDate("出生日期框", s.patientBirthDate);
  field<QLineEdit>("姓名框")->setText(s.patientName);
  field<QLineEdit>("年龄框")->setText(s.patientAge);
  field<QLineEdit>("床号框")->setText(s.patientBed);
  field<QLineEdit>("住院号框")->setText(s.patientInpatientNo);
  field<QLineEdit>("家庭住址框")->setText(s.patientAddress);
  field<QComboBox>("主诉组合框")->setEditText(s.patientComplaint);
  field<QComboBox>("性别组合框")->setEditText(s.patientSex);
  field<QLineEdit>("病室框")->setText(s.patientWard);
  field<QLineEdit>("医疗证号框")->setText(s.patientMedicalCardNo);
  field<QComboBox>("诊断组合框")->setEditText(s.patientDiagnosis);
  // The doctor and department boxes cannot be edited, so each lists the patient's value as its
  // only item.
  showAlone(field<QComboBox>("主管医生组合框"), s.patientAttendingDoctor);
  setDate("入院日期框", s.patientAdmissionDate);
  field<QLineEdit>("体温框")->setText(s.patientTemperature);
  field<QLineEdit>("脉搏框")->setText(s.patientPulse);
  field<QLineEdit>("呼吸框")->setText(s.patientRespiration);
  field<QLineEdit>("血压框")->setText(s.patientBloodPressure);
  field<QLineEdit>("联系电话框")->setText(s.patientPhone);
  field<QLineEdit>("身份证号框")->setText(s.patientIdCardNo);
  field<QLineEdit>("职业框")->setText(s.patientOccupation);
  field<QLineEdit>("联系人框")->setText(s.patientContact);
  field<QLineEdit>("患者关系框")->setText(s.patientContactRelation);
  showAlone(field<QComboBox>("科室组合框"), s.patientDepartment);
  // Read after the dates were stamped, so both dates are stored as unchanged.
  shownValues = ReadGeneralInfoForm();
}

PatientInfoValues ShownGeneralInfoForm() { return shownValues; }

// Makes what the form shows now count as filled, so only later edits read as changes.
void MarkGeneralInfoFormShown() {
  if (!mainWindow()) return;
  for (const char* name : {"入院日期框", "出生日期框"}) {
    auto* box = field<QDateTimeEdit>(name);
    box->setProperty(kFilledDate, box->dateTime());
  }
  shownValues = ReadGeneralInfoForm();
}

PatientInfoValues ReadGeneralInfoForm() {
  PatientInfoValues v;
  v.name = editText("姓名框");
  auto* doctor = field<QComboBox>("主管医生组合框");
  // "" when no item is chosen; otherwise the chosen item's text.
  v.doctor = doctor->currentIndex() >= 0 ? doctor->itemText(doctor->currentIndex()) : QString("");
  v.age = editText("年龄框");
  v.ward = editText("病室框");
  v.medicalCardNo = editText("医疗证号框");
  v.inpatientNo = editText("住院号框");
  v.address = editText("家庭住址框");
  v.diagnosis = comboText("诊断组合框");
  v.complaint = comboText("主诉组合框");
  v.sex = comboText("性别组合框");
  // Only dates the user changed since the last fill or mark; an untouched box yields no value.
  v.admitted = changedDate("入院日期框");
  v.born = changedDate("出生日期框");
  v.bed = editText("床号框");
  v.temperature = editText("体温框");
  v.pulse = editText("脉搏框");
  v.respiration = editText("呼吸框");
  v.bloodPressure = editText("血压框");
  v.phone = editText("联系电话框");
  v.idCardNo = editText("身份证号框");
  v.occupation = editText("职业框");
  v.contact = editText("联系人框");
  v.relation = editText("患者关系框");
  return v;
}
