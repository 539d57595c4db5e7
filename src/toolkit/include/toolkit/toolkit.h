// A small window toolkit in the shape the program is written against:
// application, frame, dialogs from templates, response tables, controls,
// fonts, drawing, timers and message boxes. Qt does the work underneath; the
// program never touches Qt itself. One file a kind of thing behind it. Its
// Windows-like names live in a namespace of their own, so that no platform's
// headers can clash with them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "toolkit/combo_box_data.h"
#include "toolkit/toolkit_services.h"

class QWidget;
class QFont;

namespace owl {

using HWND = QWidget*;  // opaque to the program
using TResId = int;

inline constexpr int FW_BOLD = 700;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;

// Notification codes that reach a response table.
inline constexpr int BN_CLICKED = 0;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;

class TWindow {
public:
    explicit TWindow(TWindow* parent = nullptr);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // The window, or nullptr before Create and after the window is destroyed.
    HWND GetHandle() const;
    TWindow* Parent() const { return parent_; }
    static TWindow* FromHandle(HWND handle);

    // Makes the window and its children's windows, then runs SetupWindow.
    void Create();
    // Destroys the window; the object lives on.
    void Destroy();
    // Shows or hides a created window.
    void Show(bool visible);

    // A modal box owned by this window.
    int MessageBox(const char* text, const char* caption, unsigned type);

    virtual void SetupWindow();
    virtual void CloseWindow(int retVal = 0);
    // WM_TIMER for this window.
    virtual void EvTimer(unsigned timerId);
    // A control of this window reported (code, id); the response table's turn.
    virtual void EvCommand(int code, int id);

    struct Attributes {
        std::uint32_t Style = 0;
    } Attr;

protected:
    // Builds the window's widget. The adapter owns the widget from then on.
    virtual QWidget* MakeWidget(QWidget* parentWidget) = 0;
    // Called on the parent when this child's window has been destroyed.
    virtual void ChildWindowDestroyed(TWindow* child);
    // Children whose windows are made inside this one's (controls bound by id).
    void AddChild(TWindow* child);
    QWidget* Widget() const;

private:
    friend class TFrameWindow;
    friend class TDialog;
    friend class TControl;
    struct Impl;
    TWindow* parent_;
    std::unique_ptr<Impl> impl_;
};

// Routes (code, id) to a member handler; data, so tests can read it too.
template <class T>
struct ResponseRow {
    int code;
    int id;
    void (T::*handler)();
};

template <class T>
bool DispatchResponse(T& self, std::span<const ResponseRow<T>> table, int code, int id) {
    for (const auto& row : table)
        if (row.code == code && row.id == id) {
            (self.*row.handler)();
            return true;
        }
    return false;
}

// A transfer record: the combo boxes' data in the order the dialog makes its boxes.
class TTransferRecord {
public:
    virtual ~TTransferRecord() = default;
    virtual std::vector<TComboBoxData*> Fields() = 0;
};

class TDialog : public TWindow {
public:
    TDialog(TWindow* parent, TResId resId);
    ~TDialog() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int Execute();
    void SetTransferBuffer(TTransferRecord* buffer) { transfer_ = buffer; }
    // Ends with IDOK: a modal dialog first copies its controls back into the
    // transfer buffer; a modeless one's window is destroyed.
    void CmOk();
    void CmCancel();
    void CloseWindow(int retVal = IDCANCEL) override;
    void EvCommand(int code, int id) override;

    // The result a modal run ended with (0 while running).
    int ModalResult() const { return modalResult_; }

protected:
    // The dialog's response table; true when it handled (code, id).
    virtual bool Dispatch(int code, int id);
    QWidget* MakeWidget(QWidget* parentWidget) override;

private:
    void EndModal(int result);
    // The buffer's fields into the combo boxes, in their order, or back.
    void TransferBuffer(bool toControls);
    const DialogTemplate* template_;
    TTransferRecord* transfer_ = nullptr;
    bool modal_ = false;
    int modalResult_ = 0;
};

class TFrameWindow : public TWindow {
public:
    TFrameWindow(TWindow* parent, const char* title, TWindow* client, bool shrinkToClient);
    ~TFrameWindow() override;
    void SetIcon(TResId iconId);
    // Takes the client's size when asked to shrink to it.
    void SetupWindow() override;
    // Closes as the user's close would: asks the application, then destroys.
    void CloseWindow(int retVal = 0) override;
    TWindow* GetClientWindow() const { return client_; }

protected:
    QWidget* MakeWidget(QWidget* parentWidget) override;
    void ChildWindowDestroyed(TWindow* child) override;

private:
    std::string title_;
    TWindow* client_;
    bool shrinkToClient_;
    TResId icon_ = 0;
};

// An object bound to a control that the parent's template makes.
class TControl : public TWindow {
public:
    TControl(TWindow* parent, int id);
    int Id() const { return id_; }

protected:
    QWidget* MakeWidget(QWidget* parentWidget) override;

private:
    int id_;
};

class TStatic : public TControl {
public:
    TStatic(TWindow* parent, int id, unsigned textLimit);
};

class TComboBox : public TControl {
public:
    TComboBox(TWindow* parent, int id, unsigned textLimit);
    int GetSelIndex() const;
    void Transfer(TComboBoxData& data, bool toControl);
};

class TApplication {
public:
    TApplication();
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // InitMainWindow, create and show the main window, MessageLoop; its result.
    int Run();
    void SetMainWindow(TFrameWindow* window);
    TFrameWindow* GetMainWindow() const { return mainWindow_; }
    static TApplication* Current();
    // May the main window close? Always yes.
    virtual bool CanClose() { return true; }

protected:
    virtual void InitMainWindow() = 0;
    virtual int MessageLoop() = 0;

private:
    TFrameWindow* mainWindow_ = nullptr;
};

class TFont {
public:
    TFont(const char* face, int height, int width, int escapement, int orientation, int weight,
          std::uint8_t pitchAndFamily, std::uint8_t italic, std::uint8_t underline, std::uint8_t strikeout,
          std::uint8_t charSet, std::uint8_t outputPrecision, std::uint8_t clipPrecision, std::uint8_t quality);
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    const QFont& Font() const;
    int Height() const { return height_; }

private:
    std::unique_ptr<QFont> font_;
    int height_;
    int width_;
    mutable bool fitted_ = false;
};

// Drawing on a control: the text stays on it, repaints included, until the next draw.
class TWindowDC {
public:
    explicit TWindowDC(HWND window);
    void SelectObject(const TFont& font);
    void TextOut(int x, int y, const char* text, int count = -1);

private:
    HWND window_;
    const TFont* font_ = nullptr;
};

// What was last drawn on a display control (empty text when nothing was).
struct DrawnText {
    std::string text;
    int fontHeight = 0;
    int x = 0;
    int y = 0;
    bool operator==(const DrawnText&) const = default;
};
DrawnText GetDrawnText(HWND window);

unsigned SetTimer(HWND window, unsigned id, unsigned elapseMs, void* callback);
void KillTimer(HWND window, unsigned id);
int MessageBox(HWND owner, const char* text, const char* caption, unsigned type);
HWND GetDlgItem(HWND dialog, int id);
void EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
// Copies at most size - 1 characters of the window's text, NUL-terminated; the count.
int GetWindowText(HWND window, char* buffer, int size);
void SetWindowText(HWND window, const char* text);

}  // namespace owl
